/*
 * Finds windows by name in the application object, and finds pages through their window's page
 * map.
 */
#include "windows/renderer/win_lookups.h"

#include "host/renderer/api/app_object.h"
#include "windows/renderer/page_host.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

std::shared_ptr<RendererWinHost> FindWin(const std::string& winName) {
  return FindAppObject<RendererWinHost>(winName);
}

std::shared_ptr<RendererPageHost> FindPage(const std::string& pageName, const std::string& winName) {
  std::shared_ptr<RendererWinHost> win = FindWin(winName);
  return win != nullptr ? win->pages().Find(pageName) : nullptr;
}

}  // namespace duvo3
