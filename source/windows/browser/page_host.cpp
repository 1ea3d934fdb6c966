/*
 * Holds a page's identity, options, browser and request state, and finds a page by window and page
 * name in either of the window's two maps, regular pages or IE pages.
 */
#include "windows/browser/page_host.h"

#include "windows/browser/win_host.h"

namespace duvo3 {

BrowserPageHost::BrowserPageHost(std::string name, std::string winName, PageOptions options,
                   std::shared_ptr<Browser> browser, ObjectKind kind)
    : name_(std::move(name)),
      winName_(std::move(winName)),
      kind_(kind),
      options_(std::move(options)),
      browser_(std::move(browser)) {
  // Overwriting the options' name keeps it equal to name_ whatever name the parsed options
  // carried.
  options_.name = name_;
}

ObjectAddress BrowserPageHost::address() const { return ObjectAddress{kind_, name_, winName_}; }

namespace {

// The pointer to member selects which of the window's maps is searched; a missing window or name
// gives null.
std::shared_ptr<BrowserPageHost> FindIn(const std::string& winName, const std::string& pageName,
                                 std::map<std::string, std::shared_ptr<BrowserPageHost>>& (BrowserWinHost::*map)()) {
  std::shared_ptr<BrowserWinHost> win = FindWin(winName);
  if (!win) return nullptr;
  auto& pages = ((*win).*map)();
  auto found = pages.find(pageName);
  return found != pages.end() ? found->second : nullptr;
}

}  // namespace

std::shared_ptr<BrowserPageHost> FindPage(const std::string& winName, const std::string& pageName) {
  return FindIn(winName, pageName, &BrowserWinHost::pages);
}

std::shared_ptr<BrowserPageHost> FindIePage(const std::string& winName, const std::string& pageName) {
  return FindIn(winName, pageName, &BrowserWinHost::iePages);
}

}  // namespace duvo3
