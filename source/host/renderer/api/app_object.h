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
#include <span>
#include <string>

#include "host/renderer/api/app_state.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/custom_function_handler.h"
#include "host/renderer/api/db_object.h"
#include "host/renderer/api/object_map.h"
#include "host/renderer/api/script_object.h"
#include "host/renderer/api/reg_object.h"
#include "host/renderer/api/text_file_object.h"
#include "host/renderer/api/transfer_task_object.h"
#include "host/renderer/api/upload_task_object.h"
#include "services/renderer/tray_object.h"
#include "windows/renderer/win_host.h"
#include "host/renderer/api/xls_object.h"

namespace duvo3 {

class AppObject : public std::enable_shared_from_this<AppObject> {
 public:
  // The render-process form, made for the browser of the process's first script context.
  explicit AppObject(int applicationBrowserId);

  int applicationBrowserId() const { return applicationBrowserId_; }
  const std::shared_ptr<AppState>& state() const { return state_; }
  const std::shared_ptr<CustomFuncJsHandler>& customFunctionHandler() const { return functions_; }
  Json::Value& extraHeaders() { return extraHeaders_; }

  ObjectMap<RendererWinHost>& winObjects() { return winObjects_; }
  ObjectMap<TrayObject>& trayObjects() { return trayObjects_; }
  ObjectMap<DbObject>& dbObjects() { return dbObjects_; }
  ObjectMap<DownloadTaskObject>& downloadTaskObjects() { return downloadTaskObjects_; }
  ObjectMap<UploadTaskObject>& uploadTaskObjects() { return uploadTaskObjects_; }
  ObjectMap<RegObject>& regObjects() { return regObjects_; }
  ObjectMap<TextFileObject>& textFileObjects() { return textFileObjects_; }
  ObjectMap<XlsObject>& xlsObjects() { return xlsObjects_; }

  // ---- dapp ----
  // The application is addressed by AppName, which its messages never carry.
  std::string name() const;
  ObjectAddress Address() const { return ObjectAddress::App(); }
  // "App " + method + " failed.": the call's message could not be sent.
  static std::string SendFailedText(const std::string& method);
  // The rows of dapp's messages to the browser process.
  static std::span<const RequestSchema> Requests();
  static const ScriptObjectKind<AppObject>& ScriptKind();
  // The application's script object of this context, built on first use.
  GRef<JSCValue> MakeJsObject(JSCContext* context);

  // ---- Trays: recorded in the shared registry, their icons owned by the browser process.
  // create gives false for an empty name and keeps an existing entry; get gives the script
  // object or the script null; getAll the registry's names as JSON text; remove true for
  // every name but the empty one ----
  bool createTray(const std::string& name, int shellFlag);
  GRef<JSCValue> getTray(JSCContext* context, const std::string& name);
  std::string getAllTray() const;
  bool removeTray(const std::string& name);

  // ---- Windows, in their render-process form ----
  // Registers the window made by this context's browser; false for an empty name or text.
  bool CreateWinObject(JSCContext* context, const std::string& name, const std::string& optionsText);
  // The window's script object, or the script null when the registry has no such window.
  GRef<JSCValue> LookupWinObject(JSCContext* context, const std::string& name);
  // The registry's window names in byte order as JSON text.
  std::string GetAllWinNames() const;
  bool RemoveWinObject(const std::string& name);

  std::shared_ptr<RendererWinHost> FindWin(const std::string& name) const { return winObjects_.Find(name); }
  std::shared_ptr<TrayObject> FindTray(const std::string& name) const { return trayObjects_.Find(name); }

 private:
  int applicationBrowserId_;
  ObjectMap<RendererWinHost> winObjects_;
  ObjectMap<TrayObject> trayObjects_;
  ObjectMap<DbObject> dbObjects_;
  ObjectMap<DownloadTaskObject> downloadTaskObjects_;
  ObjectMap<UploadTaskObject> uploadTaskObjects_;
  ObjectMap<RegObject> regObjects_;
  ObjectMap<TextFileObject> textFileObjects_;
  ObjectMap<XlsObject> xlsObjects_;
  Json::Value extraHeaders_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<CustomFuncJsHandler> functions_;
};

// The names of a member map of the application's registry record ("winMap", "trayMap") in
// byte order, as JSON text.
std::string AppRecordNames(const char* mapMember);

// The application object of this process; null until the first script context made it.
AppObject* AppObjectInstance();

// Resolves to `native` while this process's `map` holds an object of the native's name, not
// only while it holds this one: an older script object works again, on its own native, once
// an object of the name is made anew.
template <typename Wrapper, typename Native>
NativeResolver<Native> ResolveWhileNamed(ObjectMap<Wrapper>& (AppObject::*map)(), std::shared_ptr<Native> native) {
  return [map, native = std::move(native)]() -> std::shared_ptr<Native> {
    AppObject* app = AppObjectInstance();
    return app && (app->*map)().Contains(native->name()) ? native : nullptr;
  };
}
std::shared_ptr<AppObject> AppObjectShared();
void ReplaceAppObject(std::shared_ptr<AppObject> app);

}  // namespace duvo3
