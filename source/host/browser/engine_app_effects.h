// What the application's messages do to the engine and the desktop: the WebKitGTK and X11
// side of AppEffects.
#pragma once

#include <string>

#include "engine/browser.h"
#include "host/browser/app_executor.h"

namespace duvo3 {

class EngineAppEffects : public AppEffects {
 public:
  void ShowDevTools() override;
  void CloseDevTools() override;
  void Shutdown() override;
  void ApplyCrossOriginWhitelist(const std::vector<CrossOriginEntry>& entries) override;
  void SendKeys(const std::vector<std::uint32_t>& virtualKeys) override;
  void CollectCookies(const std::string& url, int browserId, std::uint64_t sequence) override;
  void DeleteCookies(const std::string& url, const std::string& name) override;
  void SendCopyData(const std::string& className, const std::string& title,
                    const std::string& text) override;
  void RunScriptInAppBrowser(const ObjectMessage& message) override;
  void PublishExtraHeaders(const Json::Value& headers) override;
  void RunWhenIdle(std::function<void()> work) override;
  void ReleaseMemory(const std::set<int>& callerBrowserIds) override;
};

}  // namespace duvo3
