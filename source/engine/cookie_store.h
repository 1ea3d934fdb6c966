// The cookies of the application's engine context: read for a URL, deleted by a rule, kept in
// a file between runs. The engine answers asynchronously, on the main loop.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace duvo3 {

struct EngineCookie {
  std::string name;
  std::string value;
  std::string domain;
};

using CookiesRead = std::function<void(const std::vector<EngineCookie>& cookies)>;

// Keeps the cookies in an SQLite file at `path` (its folder is made). False without a context.
bool KeepCookiesInFile(const std::string& path);
// Reads every cookie the URL gets, HTTP-only ones included, and hands them to `done`, which
// is called once also when the engine fails (with none). False without a context; `done` is
// then never called.
bool ReadUrlCookies(const std::string& url, CookiesRead done);
// Reads every cookie and deletes those `matches` takes. False without a context.
bool DeleteCookiesWhere(std::function<bool(const EngineCookie&)> matches);
// Deletes every cookie. False without a context.
bool ClearCookies();

}  // namespace duvo3
