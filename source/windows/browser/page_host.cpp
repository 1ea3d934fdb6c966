#include "windows/browser/page_host.h"

#include "windows/browser/win_host.h"

namespace duvo3 {

PageHost::PageHost(std::string name, std::string winName, PageOptions options,
                   std::shared_ptr<Browser> browser, ObjectKind kind)
    : name_(std::move(name)),
      winName_(std::move(winName)),
      kind_(kind),
      options_(std::move(options)),
      browser_(std::move(browser)) {
  options_.name = name_;
}

ObjectAddress PageHost::address() const { return ObjectAddress{kind_, name_, winName_}; }

namespace {

std::shared_ptr<PageHost> FindIn(const std::string& winName, const std::string& pageName,
                                 std::map<std::string, std::shared_ptr<PageHost>>& (WinHost::*map)()) {
  std::shared_ptr<WinHost> win = FindWin(winName);
  if (!win) return nullptr;
  auto& pages = ((*win).*map)();
  auto found = pages.find(pageName);
  return found != pages.end() ? found->second : nullptr;
}

}  // namespace

std::shared_ptr<PageHost> FindPage(const std::string& winName, const std::string& pageName) {
  return FindIn(winName, pageName, &WinHost::pages);
}

std::shared_ptr<PageHost> FindIePage(const std::string& winName, const std::string& pageName) {
  return FindIn(winName, pageName, &WinHost::iePages);
}

}  // namespace duvo3
