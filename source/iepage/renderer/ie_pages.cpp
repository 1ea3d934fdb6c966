#include "iepage/renderer/ie_pages.h"

#include "host/common/shared_state.h"
#include "lib/base/text.h"
#include "windows/common/page_options.h"
#include "windows/renderer/win_pages.h"

namespace duvo3 {

bool CreateIePageRecord(RendererWinHost& win, const std::string& pageName, const std::string& optionsText, int) {
  if (pageName.empty() || optionsText.empty()) return false;
  Json::Value options = ParseJsonText(optionsText);
  ParsePageOptions(options);
  options["type"] = kIePageRecordType;
  options["name"] = pageName;
  options["winName"] = win.name();
  RegistryPut(kObjectKindIePage, options, win.name());
  return true;
}

GRef<JSCValue> LookupIePageObject(RendererWinHost& win, const std::string& pageName, JSCContext* context,
                                  int browserId) {
  return LookupWinChildObject(win.iePages(), kObjectKindIePage, win.name(), pageName, context, browserId);
}

std::string GetAllIePageNames(const std::string& winName) { return GetAllChildNames(winName, "iePageMap"); }

bool RemoveIePage(RendererWinHost& win, const std::string& pageName) {
  return RemoveWinChild(win.iePages(), kObjectKindIePage, win.name(), pageName);
}

}  // namespace duvo3
