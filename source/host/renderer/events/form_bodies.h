// The bodies of the forms the pages of this web process post, handed to the host once the
// navigation a form starts was let go, before its request goes out: the engine's navigation
// request carries no body, and a download that a posted form starts reports it.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace duvo3 {

// Sends the urlencoded body of every form the page is about to post (method POST, the default
// encoding) to its view; other forms send nothing.
void ReportFormBodies(WebKitWebPage* page);

}  // namespace duvo3
