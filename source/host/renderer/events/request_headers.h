// The extra request headers of a browser's owner, added to every http and https request that
// the browser's pages make (the page itself and its sub-resources).
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <json/json.h>

#include <functional>
#include <string>

#include "host/common/browser_identity.h"

namespace duvo3 {

// The headers for a request of the page with this id: a JSON object, or null for none.
using ExtraHeaderSource = std::function<Json::Value(int pageId)>;

// True for the schemes whose requests carry the extra headers.
bool CarriesExtraHeaders(const char* uri);

// Adds the source's headers to each request of the page.
void AddExtraHeadersToRequests(WebKitWebPage* page);

// The headers of the browsers of one type ("win", "page"): the kind of that type registers
// its source with SetOwnerHeaderSource.
using OwnerHeaderSource = std::function<Json::Value(const BrowserIdentity& identity)>;
void SetOwnerHeaderSource(const std::string& browserType, OwnerHeaderSource source);

// The headers of the page's owner: the application's for the application browser's pages,
// the registered source's for a browser of another type; null for others.
Json::Value OwnerExtraHeaders(int pageId);

// The source the pages use; by default OwnerExtraHeaders.
void SetExtraHeaderSource(ExtraHeaderSource source);

}  // namespace duvo3
