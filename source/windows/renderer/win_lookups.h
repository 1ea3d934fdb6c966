// The look-ups of windows and pages by name in this process's application object. Each gives
// null while the process has no application object.
#pragma once

#include <memory>
#include <string>

namespace duvo3 {

class RendererWinHost;
class RendererPageHost;

std::shared_ptr<RendererWinHost> FindWin(const std::string& winName);
// Null without looking at pages when the window is missing.
std::shared_ptr<RendererPageHost> FindPage(const std::string& pageName, const std::string& winName);

}  // namespace duvo3
