/*
 * Answers the application's IE cookie calls on the IE views' own context. IeContextCookies,
 * registered by InstallIeCookieOperations, fetches that context's cookie manager on each call and
 * passes it to GetIeCookie or SetIeCookie. Those start the engine's asynchronous read or add and
 * pass its result to the caller's answer.
 */
#include "iepage/browser/ie_cookies.h"

#include <memory>
#include <utility>

#include "iepage/browser/ie_page_core.h"

namespace duvo3 {

namespace {

// The cookie manager of the IE views' context, made when needed; null when it cannot be.
WebKitCookieManager* IeCookieManager() {
  // EnsureIeContext makes the context on first use, so a cookie call made before any IE page still
  // has a store; when it cannot, a null manager is passed on.
  return EnsureIeContext() ? ContextCookieManager(ContextKind::kSeparate) : nullptr;
}

class IeContextCookies : public IeCookieOperations {
 public:
  void Get(const std::string& url, const std::string& name, TextAnswer answer) override {
    GetIeCookie(IeCookieManager(), url, name, std::move(answer));
  }
  void Set(const std::string& url, const std::string& data, FlagAnswer answer) override {
    SetIeCookie(IeCookieManager(), url, data, std::move(answer));
  }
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
  // The answer is shared so the callback can hold it while this function can still call it when
  // the read never starts.
  auto shared = std::make_shared<IeCookieOperations::TextAnswer>(std::move(answer));
  const bool started =
      ReadUrlCookies(manager, url, [shared, name](const std::vector<EngineCookie>& cookies) {
        (*shared)(CookieValueNamed(cookies, name));
      });
  // A read that does not start never runs the callback, so the answer is given "" here, and the
  // caller is answered exactly once.
  if (!started) (*shared)(std::string());
}

void SetIeCookie(WebKitCookieManager* manager, const std::string& url, const std::string& data,
                 IeCookieOperations::FlagAnswer answer) {
  auto shared = std::make_shared<IeCookieOperations::FlagAnswer>(std::move(answer));
  const bool started = AddUrlCookie(manager, url, data, [shared](bool added) { (*shared)(added); });
  // Same rule as the read: an add that does not start is answered false here.
  if (!started) (*shared)(false);
}

void InstallIeCookieOperations() {
  RegisterIeCookieOperations(std::make_shared<IeContextCookies>());
}

}  // namespace duvo3
