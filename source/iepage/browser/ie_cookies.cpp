#include "iepage/browser/ie_cookies.h"

#include <memory>
#include <utility>

namespace duvo3 {

namespace {

class ManagerIeCookies : public IeCookieOperations {
 public:
  explicit ManagerIeCookies(std::function<WebKitCookieManager*()> manager)
      : manager_(std::move(manager)) {}

  void Get(const std::string& url, const std::string& name, TextAnswer answer) override {
    GetIeCookie(manager_(), url, name, std::move(answer));
  }
  void Set(const std::string& url, const std::string& data, FlagAnswer answer) override {
    SetIeCookie(manager_(), url, data, std::move(answer));
  }

 private:
  std::function<WebKitCookieManager*()> manager_;
};

}  // namespace

std::string CookieValueNamed(const std::vector<EngineCookie>& cookies, const std::string& name) {
  for (const EngineCookie& cookie : cookies) {
    if (cookie.name == name) return cookie.value;
  }
  return std::string();
}

void GetIeCookie(WebKitCookieManager* manager, const std::string& url, const std::string& name,
                 IeCookieOperations::TextAnswer answer) {
  auto shared = std::make_shared<IeCookieOperations::TextAnswer>(std::move(answer));
  const bool started = ReadUrlCookies(manager, url, [shared, name](const std::vector<EngineCookie>& cookies) {
    (*shared)(CookieValueNamed(cookies, name));
  });
  if (!started) (*shared)(std::string());
}

void SetIeCookie(WebKitCookieManager* manager, const std::string& url, const std::string& data,
                 IeCookieOperations::FlagAnswer answer) {
  auto shared = std::make_shared<IeCookieOperations::FlagAnswer>(std::move(answer));
  const bool started = AddUrlCookie(manager, url, data, [shared](bool added) { (*shared)(added); });
  if (!started) (*shared)(false);
}

void RegisterIeCookies(std::function<WebKitCookieManager*()> manager) {
  RegisterIeCookieOperations(std::make_shared<ManagerIeCookies>(std::move(manager)));
}

}  // namespace duvo3
