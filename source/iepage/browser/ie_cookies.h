// The application's getIECookie and setIECookie on the IE views' cookie store: a cookie
// manager of its own, apart from the one of the application's pages.
//
// The manager answers asynchronously, on the main loop; each call hands its answer over
// exactly once, also when the store cannot be asked. Cookie values and data are never
// written to a log.
#pragma once

#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "engine/cookie_store.h"
#include "host/browser/object_operations.h"

namespace duvo3 {

// The value of the first of `cookies` named `name` (compared exactly); "" when none is.
std::string CookieValueNamed(const std::vector<EngineCookie>& cookies, const std::string& name);

// The value of the URL's cookie `name` in the manager's store, HTTP-only ones included; ""
// when there is none, without a manager or when the store fails.
void GetIeCookie(WebKitCookieManager* manager, const std::string& url, const std::string& name,
                 IeCookieOperations::TextAnswer answer);
// Stores the cookie of `data` ("name=value; attributes") for the URL, also when the URL is of
// another site than the page shown; whether the store took it (false without a manager or
// when `data` makes no cookie for the URL).
void SetIeCookie(WebKitCookieManager* manager, const std::string& url, const std::string& data,
                 IeCookieOperations::FlagAnswer answer);

// Registers the IE cookie operations of the application's messages on the IE views' context,
// which the first of them makes when no IE page has yet.
void InstallIeCookieOperations();

}  // namespace duvo3
