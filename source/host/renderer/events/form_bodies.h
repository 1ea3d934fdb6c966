// The fields of the forms the pages of this web process post, handed to the host as the form
// goes, before its navigation is decided: the engine's navigation request carries no body, and
// a download that a posted form starts reports it.
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace duvo3 {

// Sends the fields of every form a frame of the page submits, of any encoding, to its view.
void ReportFormBodies(WebKitWebPage* page);

}  // namespace duvo3
