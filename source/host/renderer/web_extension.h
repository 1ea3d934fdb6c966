// The host's code inside WebKit's web process: it learns the application's values when the
// process starts, learns who each page is when the page is made, and carries process
// messages between its pages and the host.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <functional>
#include <optional>
#include <string>

#include <json/json.h>

#include "host/common/browser_identity.h"
#include "lib/messaging/object_message.h"
#include "host/common/extension_data.h"

namespace duvo3 {

// What the extension registers at start: the objects' context installers and message tables
// (RegisterRendererParts, renderer_parts.h, for the host's own extension).
using RendererPartsRegistration = void (*)();

// Called once from the extension's entry point with the context's initialisation data; calls
// `registerParts` (when given) before any page is made.
void StartWebExtension(WebKitWebExtension* extension, GVariant* userData,
                       RendererPartsRegistration registerParts = nullptr);
WebKitWebExtension* CurrentWebExtension();
// The page of this process with the id (a browser's id); null when there is none.
WebKitWebPage* PageOfId(int pageId);

// Sets the process-wide application values from the host's list of nine values.
void ApplyAppInfoList(const Json::Value& list);
// Takes the initialisation data: {"appinfo": the nine values, "trustedOrigins": origin texts}
// (a bare list of the nine values is taken too, with no listed origins).
void ApplyExtensionData(const Json::Value& data);

// A kind's reader of the initialisation data (its own members of it): called at once with the
// data taken last (an empty object before any) and again with each later data.
using ExtensionDataReader = std::function<void(const Json::Value& data)>;
void AddExtensionDataReader(ExtensionDataReader reader);

// A watcher of new pages: called with every page this process makes once it is added, after
// the extension's own start-up of the page. Adding a watcher twice adds it once.
using NewPageWatcher = void (*)(WebKitWebPage* page);
void WatchEveryNewPage(NewPageWatcher watcher);

// Who the page with this id is; null for a page the host did not record.
std::optional<BrowserIdentity> PageIdentity(int pageId);

}  // namespace duvo3
