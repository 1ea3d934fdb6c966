// The request rows that several kinds share, with the same items under the same names, so
// that one reader serves them all (the frame choice of "ExecuteJavaScript", the listener rows,
// the header maps).
#pragma once

#include <vector>

#include "lib/messaging/request_schema.h"

namespace duvo3 {

// A message without items that nobody waits for.
RequestSchema PlainRequest(const char* message);
// "ExecuteJavaScript": "script", "mainFrame" (bool), "frameName", "frameId" (a text).
RequestSchema ScriptRequest(const char* message);
// "AddListener": "event", "frameId" (the registering frame); "RemoveListener": "event".
RequestSchema AddListenerRequest(const char* message);
RequestSchema RemoveListenerRequest(const char* message);
// "SetHeaderMap": "headers", the JSON text of the headers object.
RequestSchema HeaderMapRequest(const char* message);
// "ModifyWinProperty", "ModifyPageProperty": "property", "member" (JSON text of
// {property: value}).
RequestSchema PropertyWriteRequest(const char* message);
// "Continue_" + event: a listener's decision, carrying back the items it names.
RequestSchema DecisionRequest(const char* event, std::vector<RequestField> items = {});

// The rows a window and a page share, as the messages of their browsers: script, navigation,
// reads of the browser, print, developer tools, focus, listeners, header maps and the
// decisions of a popup, a link for a new tab and a certificate error.
std::vector<RequestSchema> BrowserObjectRequests();

}  // namespace duvo3
