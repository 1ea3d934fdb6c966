// The application as one render process holds it: the browser it was made for, the name maps
// of the objects that this process's scripts reach (one per kind, which the kind reaches
// through Objects<T>), the extra request headers, the shared
// values and the handler of shared functions. One per process (AppObjectInstance).
//
// The operations are named after the script methods they serve. All of them run on the render
// process's main thread; the maps have no lock.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <typeindex>

#include "host/renderer/api/api_object.h"
#include "host/renderer/api/app_state.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/custom_function_handler.h"
#include "host/renderer/api/object_map.h"
#include "host/renderer/api/script_object.h"

namespace duvo3 {

class AppObject : public std::enable_shared_from_this<AppObject> {
 public:
  // The render-process form, made for the browser of the process's first script context.
  explicit AppObject(int applicationBrowserId);

  int applicationBrowserId() const { return applicationBrowserId_; }
  const std::shared_ptr<AppState>& state() const { return state_; }
  const std::shared_ptr<CustomFuncJsHandler>& customFunctionHandler() const { return functions_; }
  Json::Value& extraHeaders() { return extraHeaders_; }

  // This process's objects of the kind T (a window, a database, ...), made empty on first use:
  // each kind keeps its objects here without the application knowing the kind.
  template <typename T>
  ObjectMap<T>& Objects() {
    std::shared_ptr<void>& map = objectMaps_[std::type_index(typeid(T))];
    if (!map) map = std::make_shared<ObjectMap<T>>();
    return *static_cast<ObjectMap<T>*>(map.get());
  }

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

 private:
  int applicationBrowserId_;
  std::map<std::type_index, std::shared_ptr<void>> objectMaps_;
  Json::Value extraHeaders_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<CustomFuncJsHandler> functions_;
};

// The names of a member map of the application's registry record ("winMap", "trayMap") in
// byte order, as JSON text: getAll of the kinds recorded in the application's record.
std::string AppRecordNames(const char* mapMember);

// The application object of this process; null until the first script context made it.
AppObject* AppObjectInstance();

// Resolves to `native` while this process holds an object of kind T of the native's name, not
// only while it holds this one: an older script object works again, on its own native, once
// an object of the name is made anew.
template <typename T, typename Native>
NativeResolver<Native> ResolveWhileNamed(std::shared_ptr<Native> native) {
  return [native = std::move(native)]() -> std::shared_ptr<Native> {
    AppObject* app = AppObjectInstance();
    return app && app->Objects<T>().Contains(native->name()) ? native : nullptr;
  };
}

// This process's object of the kind T of that name; null without one, or while the process has
// no application object.
template <typename T>
std::shared_ptr<T> FindAppObject(const std::string& name) {
  AppObject* app = AppObjectInstance();
  return app != nullptr ? app->Objects<T>().Find(name) : nullptr;
}

// dapp's families keep their records under no parent.
inline std::string RecordParent(const AppObject&) { return std::string(); }

std::shared_ptr<AppObject> AppObjectShared();
void ReplaceAppObject(std::shared_ptr<AppObject> app);

}  // namespace duvo3
