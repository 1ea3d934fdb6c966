// A page of a window as a render process knows it: its name, its window's name, its options
// and the browser it was made for.
#pragma once

#include <json/json.h>

#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

// Its properties and methods join ScriptKind with the page's own implementation.
class PageHost : public ScriptWrapper<PageHost, ObjectKind::kPage> {
 public:
  // The render-process form.
  PageHost(Json::Value options, std::string winName, std::string pageName, int browserId)
      : ScriptWrapper(browserId, std::move(pageName)), winName_(std::move(winName)),
        options_(std::move(options)) {}

  const std::string& winName() const { return winName_; }
  const Json::Value& options() const { return options_; }

  // A page is addressed with its window.
  ObjectAddress Address() const { return {ObjectKind::kPage, name(), winName_}; }

 private:
  std::string winName_;
  Json::Value options_;
};

inline constexpr const char* kPageGlobalName = "dpage";

}  // namespace duvo3
