// The cookies of the application's engine context: read for a URL, deleted by a rule, kept in
// a file between runs; and a cookie stored for a URL, in either context. The engine answers
// asynchronously, on the main loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/web_context.h"

namespace duvo3 {

struct EngineCookie {
  std::string name;
  std::string value;
  std::string domain;
};

using CookiesRead = std::function<void(const std::vector<EngineCookie>& cookies)>;

// Keeps the cookies of the context in an SQLite file at `path` (its folder is made). False
// without that context.
bool KeepCookiesInFile(const std::string& path, ContextKind kind = ContextKind::kApplication);
// Stores the cookie `cookie` (a Set-Cookie header's text: "name=value; path=/; ...") for `url`
// in the context and calls `done` once the engine has it (from the main loop), also when the
// engine failed; at once when the text holds no cookie. False without that context; `done` is
// then never called.
bool StoreUrlCookie(ContextKind kind, const std::string& url, const std::string& cookie,
                    std::function<void()> done);
// Reads every cookie the URL gets, HTTP-only ones included, and hands them to `done`, which
// is called once also when the engine fails (with none). False without a context; `done` is
// then never called.
bool ReadUrlCookies(const std::string& url, CookiesRead done);
// Reads every cookie and deletes those `matches` takes. False without a context.
bool DeleteCookiesWhere(std::function<bool(const EngineCookie&)> matches);
// Deletes every cookie. False without a context.
bool ClearCookies();

}  // namespace duvo3
