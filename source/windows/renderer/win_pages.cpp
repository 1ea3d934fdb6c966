/*
 * Supplies the page family of a window in the web process. MakePage turns a create call's options
 * text into a RendererPageHost and stores the options under the window in the shared registry,
 * stamped with name, window name and browser id. PageShell rebuilds a page from such a stored
 * record, and PageNames lists the pages from the window's record. The file also holds one
 * process-wide set of IE page bodies.
 */
#include "windows/renderer/win_pages.h"

#include "host/common/shared_state.h"
#include "lib/base/text.h"
#include "windows/common/page_options.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

namespace {

ObjectMap<RendererPageHost>& Pages(RendererWinHost& win) { return win.pages(); }

std::shared_ptr<RendererPageHost> MakePage(RendererWinHost& win, const std::string& pageName, const FamilyCall& call) {
  Json::Value options = ParseJsonText(call.optionsText);
  ParsePageOptions(options);
  const int browserId = call.frame.browserId;
  auto page = std::make_shared<RendererPageHost>(options, win.name(), pageName, browserId);
  // These three keys are added after the page object is built, so only the registry copy carries
  // them, not the page's own options.
  options["name"] = pageName;
  options["winName"] = win.name();
  options["browserId"] = browserId;
  RegistryPut(kObjectKindPage, options, win.name());
  return page;
}

std::shared_ptr<RendererPageHost> PageShell(RendererWinHost& win, const std::string& pageName, Json::Value record,
                                            int browserId) {
  ParsePageOptions(record);
  return std::make_shared<RendererPageHost>(std::move(record), win.name(), pageName, browserId);
}

std::string PageNames(RendererWinHost& win) { return GetAllChildNames(win.name(), "pageMap"); }

constexpr RecordedFamily<RendererWinHost, RendererPageHost> kPageRecord{true, &PageShell, &PageNames};

}  // namespace

extern const ObjectFamily<RendererWinHost, RendererPageHost> kPageFamily{
    ObjectKind::kPage, &Pages, kPageExistsText, ExistenceCheck::kSharedRegistry, {}, true, &MakePage, &kPageRecord};

std::string GetAllChildNames(const std::string& winName, const char* mapMember) {
  const Json::Value record = RegistryGet(kObjectKindWin, winName);
  Json::Value names(Json::arrayValue);
  // A missing window record, or one that is not an object, reads as null, so the result is "[]".
  const Json::Value& children = record.isObject() ? record[mapMember] : Json::Value::nullSingleton();
  // getMemberNames gives the names in byte order.
  if (children.isObject()) {
    for (const std::string& name : children.getMemberNames()) {
      // An empty key is skipped, so a map {"": …, "a": …} gives ["a"].
      if (!name.empty()) names.append(name);
    }
  }
  return JsonToText(names);
}

namespace {
WinIePageBodies& IePageBodies() {
  // Built on first call, so a setter from another translation unit never sees it unconstructed.
  static WinIePageBodies bodies;
  return bodies;
}
}  // namespace

void SetWinIePageBodies(const WinIePageBodies& bodies) { IePageBodies() = bodies; }

const WinIePageBodies& WinIePages() { return IePageBodies(); }

}  // namespace duvo3
