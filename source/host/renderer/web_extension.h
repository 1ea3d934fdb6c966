// The host's code inside WebKit's web process: it learns the application's values when the
// process starts, learns who each page is when the page is made, and carries process
// messages between its pages and the host.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <functional>
#include <optional>
#include <string>

#include <json/json.h>

#include "host/browser/browser_identity.h"
#include "host/common/object_message.h"

namespace duvo3 {

// Called once from the extension's entry point with the context's initialisation data.
void StartWebExtension(WebKitWebExtension* extension, GVariant* userData);
WebKitWebExtension* CurrentWebExtension();

// Sets the process-wide application values from the host's list of nine values.
void ApplyAppInfoList(const Json::Value& list);

// Who the page with this id is; null for a page the host did not record.
std::optional<BrowserIdentity> PageIdentity(int pageId);

// Carries a message from the host to the objects of one kind ("app", "win", "page",
// "iepage", "tray") in this process.
using RendererDispatcher = std::function<void(WebKitWebPage*, const ObjectMessage&)>;
void SetRendererDispatcher(const std::string& kind, RendererDispatcher dispatcher);

// Routes one message from the host: the dispatcher of its kind, then, for a waiting call, the
// release of the waiting caller. Never throws.
void RouteRendererMessage(int browserId, WebKitWebPage* page, const ObjectMessage& message);

}  // namespace duvo3
