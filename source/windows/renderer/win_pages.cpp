#include "windows/renderer/win_pages.h"

#include "lib/base/text.h"

namespace duvo3 {

bool CreateWinPage(RendererWinHost& win, const std::string& pageName, const std::string& optionsText, int browserId) {
  if (pageName.empty() || optionsText.empty()) return false;
  Json::Value options = ParseJsonText(optionsText);
  ParsePageOptions(options);
  KeepWinChild(win.pages(), options, win.name(), pageName, browserId);
  options["name"] = pageName;
  options["winName"] = win.name();
  options["browserId"] = browserId;
  RegistryPut(kObjectKindPage, options, win.name());
  return true;
}

std::string GetAllChildNames(const std::string& winName, const char* mapMember) {
  const Json::Value record = RegistryGet(kObjectKindWin, winName);
  Json::Value names(Json::arrayValue);
  const Json::Value& children = record.isObject() ? record[mapMember] : Json::Value::nullSingleton();
  // getMemberNames gives the names in byte order.
  if (children.isObject()) {
    for (const std::string& name : children.getMemberNames()) {
      if (!name.empty()) names.append(name);
    }
  }
  return JsonToText(names);
}

}  // namespace duvo3
