/*
 * Ties IE pages into a window's family machinery. kIePageFamily names the window's map of IE page
 * hosts, how a new page is recorded, how a host is rebuilt from an existing record and how the
 * window's page names are listed. RegisterWinIePages hands the four family bodies (create, remove,
 * get and getAll) to the window.
 */
#include "iepage/renderer/ie_pages.h"

#include "host/common/shared_state.h"
#include "lib/base/text.h"
#include "windows/common/page_options.h"
#include "windows/renderer/win_pages.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

namespace {

ObjectMap<IePageHost>& IePages(RendererWinHost& win) { return win.iePages(); }

std::shared_ptr<IePageHost> RecordIePage(RendererWinHost& win, const std::string& pageName, const FamilyCall& call) {
  Json::Value options = ParseJsonText(call.optionsText);
  ParsePageOptions(options);
  // Set after parsing, so the record's type and names come from the call whatever the options text
  // held; options {"name":"x"} for page "p" are recorded with name "p".
  options["type"] = kIePageRecordType;
  options["name"] = pageName;
  options["winName"] = win.name();
  RegistryPut(kObjectKindIePage, options, win.name());
  return nullptr;
}

std::shared_ptr<IePageHost> IePageShell(RendererWinHost& win, const std::string& pageName, Json::Value record,
                                        int browserId) {
  ParsePageOptions(record);
  return std::make_shared<IePageHost>(std::move(record), win.name(), pageName, browserId);
}

std::string IePageNames(RendererWinHost& win) { return GetAllChildNames(win.name(), "iePageMap"); }

constexpr RecordedFamily<RendererWinHost, IePageHost> kIePageRecord{true, &IePageShell, &IePageNames};

}  // namespace

extern const ObjectFamily<RendererWinHost, IePageHost> kIePageFamily{
    ObjectKind::kIePage, &IePages, kIePageExistsText, ExistenceCheck::kSharedRegistry, {}, true, &RecordIePage,
    &kIePageRecord};

void RegisterWinIePages() {
  SetWinIePageBodies({&CreateBody<kIePageFamily>, &RemoveBody<kIePageFamily>, &GetBody<kIePageFamily>,
                      &GetAllBody<kIePageFamily>});
}

}  // namespace duvo3
