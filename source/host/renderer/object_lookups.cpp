/*
 * Finds a window, a page inside a named window, or a tray by name through the process's app
 * object. Each lookup gives null when no app object exists yet or when nothing of that name is
 * found.
 */
#include "host/renderer/object_lookups.h"

#include "host/renderer/api/app_object.h"
#include "windows/renderer/page_host.h"
#include "services/renderer/tray_object.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

std::shared_ptr<RendererWinHost> FindWin(const std::string& winName) {
  AppObject* app = AppObjectInstance();
  return app != nullptr ? app->FindWin(winName) : nullptr;
}

// A missing window gives null without any page lookup.
std::shared_ptr<RendererPageHost> FindPage(const std::string& pageName, const std::string& winName) {
  std::shared_ptr<RendererWinHost> win = FindWin(winName);
  return win != nullptr ? win->pages().Find(pageName) : nullptr;
}

std::shared_ptr<TrayObject> FindTray(const std::string& trayName) {
  AppObject* app = AppObjectInstance();
  return app != nullptr ? app->FindTray(trayName) : nullptr;
}

}  // namespace duvo3
