// A page of a window as a render process knows it: its name, its window's name, its options
// and the browser it was made for.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class PageHost : public ApiObject, public std::enable_shared_from_this<PageHost> {
 public:
  // The render-process form.
  PageHost(Json::Value options, std::string winName, std::string pageName, int browserId)
      : ApiObject(browserId, std::move(pageName)), winName_(std::move(winName)), options_(std::move(options)) {}

  const std::string& winName() const { return winName_; }
  const Json::Value& options() const { return options_; }

  // The page's script object in this context (kind "page"), built on first use.
  GRef<JSCValue> MakePageV8Object(JSCContext* context);
  // Puts a new "dpage" on the context's global object.
  void SetThisPageGlobal(JSCContext* context);
  static const ScriptObjectKind<PageHost>& ScriptKind();

 private:
  std::string winName_;
  Json::Value options_;
};

}  // namespace duvo3
