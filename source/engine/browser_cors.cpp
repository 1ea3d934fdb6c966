// A view's cross-origin allow list, which follows the documents the view shows.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/browser_parts.h"

namespace duvo3 {

namespace {

using CorsRule = std::function<std::vector<std::string>(const std::string&)>;

CorsRule& CorsAllowlistRule() {
  static CorsRule rule;
  return rule;
}

}  // namespace

void Browser::SetCorsAllowlistRule(CorsRule rule) { CorsAllowlistRule() = std::move(rule); }

void Browser::ApplyCorsAllowlistRule() {
  for (const auto& [id, browser] : LiveBrowsers()) browser->FollowCorsAllowlist();
}

void Browser::FollowCorsAllowlist() {
  if (closed_) return;
  // A view's first document replaces none that runs; a popup's begins as its opener's.
  std::vector<std::string> documents;
  if (!documents_.mainUrl().empty()) documents.push_back(documents_.MainName());
  if (incomingDocument_) documents.push_back(*incomingDocument_);
  // Frames past the count kept come as a document nobody can name, given nothing.
  for (const std::string& name : documents_.FrameNames()) documents.push_back(name);
  std::vector<std::string> patterns;
  if (CorsAllowlistRule() && !documents.empty()) {
    patterns = CorsAllowlistRule()(documents.front());
    for (auto other = documents.begin() + 1; other != documents.end() && !patterns.empty();
         ++other) {
      const std::vector<std::string> given = CorsAllowlistRule()(*other);
      std::erase_if(patterns, [&](const std::string& pattern) {
        return std::find(given.begin(), given.end(), pattern) == given.end();
      });
    }
  }
  // The engine sends the web process every list set; most documents change nothing.
  if (patterns == corsAllowlist_) return;
  corsAllowlist_ = patterns;
  std::vector<const gchar*> list;
  for (const std::string& pattern : patterns) list.push_back(pattern.c_str());
  list.push_back(nullptr);
  webkit_web_view_set_cors_allowlist(view(), patterns.empty() ? nullptr : list.data());
}

}  // namespace duvo3
