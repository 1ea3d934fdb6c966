// The application as one render process holds it: the browser it was made for, the name maps
// of the objects that this process's scripts reach, the extra request headers, the shared
// values and the handler of shared functions. One per process (AppObjectInstance).
//
// The operations are named after the script methods they serve. All of them run on the render
// process's main thread; the maps have no lock.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "host/renderer/api/app_state.h"
#include "host/renderer/api/custom_function_handler.h"
#include "host/renderer/api/db_object.h"
#include "host/renderer/api/object_map.h"
#include "host/renderer/api/reg_object.h"
#include "host/renderer/api/text_file_object.h"
#include "host/renderer/api/transfer_task_object.h"
#include "host/renderer/api/tray_object.h"
#include "host/renderer/api/win_host.h"
#include "host/renderer/api/xls_object.h"

namespace duvo3 {

class AppObject : public std::enable_shared_from_this<AppObject> {
 public:
  // The render-process form, made for the browser of the process's first script context.
  explicit AppObject(int applicationBrowserId);

  int applicationBrowserId() const { return applicationBrowserId_; }
  const std::shared_ptr<AppState>& state() const { return state_; }
  const std::shared_ptr<CustomFuncV8Handler>& customFunctionHandler() const { return functions_; }
  Json::Value& extraHeaders() { return extraHeaders_; }

  ObjectMap<WinHost>& winObjects() { return winObjects_; }
  ObjectMap<TrayObject>& trayObjects() { return trayObjects_; }
  ObjectMap<DbObject>& dbObjects() { return dbObjects_; }
  ObjectMap<DownloadTaskObject>& downloadTaskObjects() { return downloadTaskObjects_; }
  ObjectMap<UploadTaskObject>& uploadTaskObjects() { return uploadTaskObjects_; }
  ObjectMap<RegObject>& regObjects() { return regObjects_; }
  ObjectMap<TextFileObject>& textFileObjects() { return textFileObjects_; }
  ObjectMap<XlsObject>& xlsObjects() { return xlsObjects_; }

  // ---- dapp ----
  // The application's script object of this context, built on first use.
  GRef<JSCValue> MakeAppV8Object(JSCContext* context);
  // Puts a new dapp on the context's global object.
  void SetThisAppGlobal(JSCContext* context);

  // ---- Service kinds: create gives false for an empty name and keeps an existing entry;
  // get gives the script object or the script null; getAll the names as JSON text; remove
  // false for a name it does not hold (Excel objects and trays: true) ----
  bool createTray(const std::string& name, int shellFlag);
  bool createDB(const std::string& name, const std::string& ansiPath);
  bool createDownloadTask(const std::string& id, const std::string& url, const std::string& fileName);
  bool createUploadTask(const std::string& id, const std::string& url, const std::string& fileName);
  bool createReg(const std::string& name);
  bool createTextFile(const std::string& name);
  bool createXls(const std::string& name);

  GRef<JSCValue> getTray(JSCContext* context, const std::string& name);
  GRef<JSCValue> getDB(JSCContext* context, const std::string& name);
  GRef<JSCValue> getDownloadTask(JSCContext* context, const std::string& id);
  GRef<JSCValue> getUploadTask(JSCContext* context, const std::string& id);
  GRef<JSCValue> getReg(JSCContext* context, const std::string& name);
  GRef<JSCValue> getTextFile(JSCContext* context, const std::string& name);
  GRef<JSCValue> getXls(JSCContext* context, const std::string& name);

  std::string getAllTray() const;
  std::string getAllDB() const { return dbObjects_.NamesText(); }
  std::string getAllDownloadTask() const { return downloadTaskObjects_.NamesText(); }
  std::string getAllUploadTask() const { return uploadTaskObjects_.NamesText(); }
  std::string getAllReg() const { return regObjects_.NamesText(); }
  std::string getAllTextFile() const { return textFileObjects_.NamesText(); }
  std::string getAllXls() const { return xlsObjects_.NamesText(); }

  bool removeTray(const std::string& name);
  bool removeDB(const std::string& name);
  bool removeDownloadTask(const std::string& id);
  bool removeUploadTask(const std::string& id);
  bool removeReg(const std::string& name);
  bool removeTextFile(const std::string& name);
  bool removeXls(const std::string& name);

  // ---- Windows, in their render-process form ----
  // Registers the window made by this context's browser; false for an empty name or text.
  bool CreateWinObject(JSCContext* context, const std::string& name, const std::string& optionsText);
  // The window's script object, or the script null when the registry has no such window.
  GRef<JSCValue> LookupWinObject(JSCContext* context, const std::string& name);
  // The registry's window names in byte order as JSON text.
  std::string GetAllWinNames() const;
  bool RemoveWinObject(const std::string& name);

  std::shared_ptr<WinHost> FindWin(const std::string& name) const { return winObjects_.Find(name); }
  std::shared_ptr<TrayObject> FindTray(const std::string& name) const { return trayObjects_.Find(name); }

 private:
  int applicationBrowserId_;
  ObjectMap<WinHost> winObjects_;
  ObjectMap<TrayObject> trayObjects_;
  ObjectMap<DbObject> dbObjects_;
  ObjectMap<DownloadTaskObject> downloadTaskObjects_;
  ObjectMap<UploadTaskObject> uploadTaskObjects_;
  ObjectMap<RegObject> regObjects_;
  ObjectMap<TextFileObject> textFileObjects_;
  ObjectMap<XlsObject> xlsObjects_;
  Json::Value extraHeaders_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<CustomFuncV8Handler> functions_;
};

// The application object of this process; null until the first script context made it.
AppObject* AppObjectInstance();
std::shared_ptr<AppObject> AppObjectShared();
void ReplaceAppObject(std::shared_ptr<AppObject> app);

}  // namespace duvo3
