#include "engine/tab_window.h"

namespace duvo3 {

std::shared_ptr<Browser> OpenTabWindow(const BrowserOptions&, std::shared_ptr<BrowserHandler>,
                                       const std::string&,
                                       const std::optional<TabWindowPlacement>&) {
  return nullptr;
}

bool Browser::RunCommand(BrowserCommand command) {
  if (command != BrowserCommand::kFind || closed_) return false;
  StartFind();
  return true;
}

GtkWindow* Browser::tabWindow() const { return nullptr; }

}  // namespace duvo3
