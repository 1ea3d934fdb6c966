// An IE page as the web process of its window's scripts knows it: its name, its window's name
// and its options. The IE view lives in the browser process; this object gives scripts the IE
// page's object, whose reads go to the IE page's record and whose writes and methods become
// messages to the browser process. Nothing here waits for the browser process.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <functional>
#include <span>
#include <string>

#include "host/common/protocol/iepage_protocol.h"
#include "host/renderer/api/api_object.h"

namespace duvo3 {

class IePageHost : public ScriptWrapper<IePageHost, ObjectKind::kIePage> {
 public:
  // The render-process form; the arguments in the order a window's RendererPageHost takes them.
  IePageHost(Json::Value options, std::string winName, std::string pageName, int browserId)
      : ScriptWrapper(browserId, std::move(pageName)), winName_(std::move(winName)),
        options_(std::move(options)) {}

  const std::string& winName() const { return winName_; }
  const Json::Value& options() const { return options_; }

  // An IE page is addressed with its window.
  ObjectAddress Address() const { return {ObjectKind::kIePage, name(), winName_}; }

  // The IE page's properties and methods, in the order scripts see them.
  static const ScriptObjectKind<IePageHost>& ScriptKind();

  // The IE page's script object in this context, kept in the JsObjectCache under the IE page's
  // and its window's names. It keeps this object alive: whether the IE page exists is told by
  // its record, which another process may remove.
  GRef<JSCValue> MakeJsObject(JSCContext* context);

  // The IE page's record in the shared state; null when there is none.
  Json::Value Record() const;
  // Shows `look` the record in place (see RegistryVisit); false when it cannot be read.
  bool VisitRecord(const std::function<void(const Json::Value& record)>& look) const;

  static std::string SendFailedText(const std::string& method);
  static std::span<const RequestSchema> Requests() { return IePageRequests(); }
  static std::string RecordMemberOf(const std::string& property) { return property; }

 private:
  std::string winName_;
  Json::Value options_;
};

}  // namespace duvo3
