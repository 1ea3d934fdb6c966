#include "windows/renderer/win_pages.h"

#include "host/common/shared_state.h"
#include "host/renderer/api/v8_object_cache.h"
#include "lib/base/text.h"
#include "windows/common/page_options.h"

namespace duvo3 {

namespace {

std::shared_ptr<PageHost> AddPage(WinHost& win, Json::Value options, const std::string& pageName, int browserId) {
  if (std::shared_ptr<PageHost> page = win.pages().Find(pageName)) return page;
  auto page = std::make_shared<PageHost>(std::move(options), win.name(), pageName, browserId);
  win.pages().Insert(pageName, page);
  return page;
}

}  // namespace

bool CreateWinPage(WinHost& win, const std::string& pageName, const std::string& optionsText, int browserId) {
  if (pageName.empty() || optionsText.empty()) return false;
  Json::Value options = ParseJsonText(optionsText);
  ParsePageOptions(options);
  AddPage(win, options, pageName, browserId);
  options["name"] = pageName;
  options["winName"] = win.name();
  options["browserId"] = browserId;
  RegistryPut(kObjectKindPage, options, win.name());
  return true;
}

GRef<JSCValue> LookupPageObject(WinHost& win, const std::string& pageName, JSCContext* context, int browserId) {
  Json::Value record = RegistryGet(kObjectKindPage, pageName, win.name());
  if (record.isNull()) return GRef<JSCValue>();
  ParsePageOptions(record);
  return AddPage(win, record, pageName, browserId)->MakeV8Object(context);
}

std::string GetAllPageNames(const std::string& winName) {
  const Json::Value record = RegistryGet(kObjectKindWin, winName);
  Json::Value names(Json::arrayValue);
  const Json::Value& pages = record.isObject() ? record["pageMap"] : Json::Value::nullSingleton();
  // getMemberNames gives the names in byte order.
  if (pages.isObject()) {
    for (const std::string& name : pages.getMemberNames()) {
      if (!name.empty()) names.append(name);
    }
  }
  return JsonToText(names);
}

bool RemoveWinPage(WinHost& win, const std::string& pageName) {
  if (pageName.empty()) return false;
  if (win.pages().Find(pageName)) {
    ScriptObjectCache().Erase(kObjectKindPage, ScriptObjectKey(pageName, win.name()));
    win.pages().Erase(pageName);
  }
  RegistryRemove(kObjectKindPage, pageName, win.name());
  return true;
}

}  // namespace duvo3
