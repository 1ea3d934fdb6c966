#include "windows/browser/page_host.h"

#include "windows/browser/win_host.h"

namespace duvo3 {

PageHost::PageHost(std::string name, std::string winName, PageOptions options,
                   std::shared_ptr<Browser> browser)
    : name_(std::move(name)),
      winName_(std::move(winName)),
      options_(std::move(options)),
      browser_(std::move(browser)) {
  options_.name = name_;
}

ObjectAddress PageHost::address() const { return ObjectAddress{ObjectKind::kPage, name_, winName_}; }

std::shared_ptr<PageHost> FindPage(const std::string& winName, const std::string& pageName) {
  std::shared_ptr<WinHost> win = FindWin(winName);
  if (!win) return nullptr;
  auto found = win->pages().find(pageName);
  return found != win->pages().end() ? found->second : nullptr;
}

}  // namespace duvo3
