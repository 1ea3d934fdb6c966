// Console messages of the pages of this web process, handed to the host, which writes them to
// the application log in developer mode.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace duvo3 {

// The host's severity of an engine console level.
int ConsoleLevelForHost(WebKitConsoleMessageLevel level);

// Forwards the page's console messages to its view while developer mode is on.
void ForwardConsoleMessages(WebKitWebPage* page);

// From now on every page this process makes forwards its console messages, adds the extra
// request headers to its requests and reports the bodies of the forms it posts.
void WatchNewPages();

}  // namespace duvo3
