// A window as a render process knows it: its name, its options and the browser it was made
// for. The native window lives in the browser process; this object gives scripts "dwin".
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <functional>
#include <span>
#include <string>

#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/object_map.h"
#include "windows/renderer/page_host.h"

namespace duvo3 {

class IePageHost;

inline constexpr const char* kWinGlobalName = "dwin";

class RendererWinHost : public ScriptWrapper<RendererWinHost, ObjectKind::kWin> {
 public:
  // The render-process form: no native window.
  RendererWinHost(Json::Value options, std::string name, int browserId)
      : ScriptWrapper(browserId, std::move(name)), options_(std::move(options)) {}

  const Json::Value& options() const { return options_; }
  // The window's pages by page name.
  ObjectMap<RendererPageHost>& pages() { return pages_; }
  // The window's IE pages by name, made when a script of this process first asks for one.
  ObjectMap<IePageHost>& iePages() { return iePages_; }

  // dwin's properties and methods, in the order scripts see them.
  static const ScriptObjectKind<RendererWinHost>& ScriptKind();

  // The window's script object in this context, kept in the JsObjectCache under ("win", name).
  // It keeps this object alive: whether the window exists is told by its record in the shared
  // state, which another process may remove, not by this object.
  GRef<JSCValue> MakeJsObject(JSCContext* context);

  // Puts a fresh "dwin" on the context's global object (a new document, a page's context).
  void SetThisWinGlobal(JSCContext* context);

  // The window's record in the shared state; null when there is none.
  Json::Value Record() const;
  // Shows `look` the record in place (see RegistryVisit); false when it cannot be read.
  bool VisitRecord(const std::function<void(const Json::Value& record)>& look) const;

  static std::string SendFailedText(const std::string& method) { return "Win " + method + " failed."; }
  static std::span<const RequestSchema> Requests() { return WinRequests(); }
  // The record member a property reads where the names differ: the option parser stores the
  // taskbar option as "onTaskbar".
  static std::string RecordMemberOf(const std::string& property) {
    return property == "onTaskBar" ? "onTaskbar" : property;
  }

 private:
  Json::Value options_;
  ObjectMap<RendererPageHost> pages_;
  ObjectMap<IePageHost> iePages_;
};

}  // namespace duvo3
