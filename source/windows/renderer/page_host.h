// A page of a window as a render process knows it: its name, its window's name, its options
// and the browser it was made for. The page's browser lives in the browser process; this
// object gives scripts "dpage".
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <functional>
#include <span>
#include <string>

#include "host/common/protocol/page_protocol.h"
#include "host/renderer/api/api_object.h"

namespace duvo3 {

inline constexpr const char* kPageGlobalName = "dpage";

class RendererPageHost : public ScriptWrapper<RendererPageHost, ObjectKind::kPage> {
 public:
  // The render-process form.
  RendererPageHost(Json::Value options, std::string winName, std::string pageName, int browserId)
      : ScriptWrapper(browserId, std::move(pageName)), winName_(std::move(winName)),
        options_(std::move(options)) {}

  const std::string& winName() const { return winName_; }
  const Json::Value& options() const { return options_; }

  // A page is addressed with its window.
  ObjectAddress Address() const { return {ObjectKind::kPage, name(), winName_}; }

  // dpage's properties and methods, in the order scripts see them.
  static const ScriptObjectKind<RendererPageHost>& ScriptKind();

  // The page's script object in this context, kept in the JsObjectCache under the page's and
  // its window's names. Like a window's, it keeps this object alive: whether the page exists
  // is told by its record, which another process may remove.
  GRef<JSCValue> MakeJsObject(JSCContext* context);

  // Puts a fresh "dpage" on the context's global object (a new document of the page).
  void SetThisPageGlobal(JSCContext* context);

  // The page's record in the shared state; null when there is none.
  Json::Value Record() const;
  // Shows `look` the record in place (see RegistryVisit); false when it cannot be read.
  bool VisitRecord(const std::function<void(const Json::Value& record)>& look) const;

  static std::string SendFailedText(const std::string& method) { return "Page " + method + " failed."; }
  static std::span<const RequestSchema> Requests() { return PageRequests(); }
  // A property that reads a record member of another name: none for pages.
  static std::string RecordMemberOf(const std::string& property) { return property; }

 private:
  std::string winName_;
  Json::Value options_;
};

}  // namespace duvo3
