// The fields of the forms the pages of this web process post, handed to the host as the form
// goes, before its navigation is decided: the engine's navigation request carries no body, and
// a download that a posted form starts reports it.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <array>
#include <optional>
#include <string>

namespace duvo3 {

// What the host is told of a form's "formdata" (or "submit") event `event`, read in the event's
// own context: the form's action URL, its encoding and its fields' text (form_body_message.h);
// nullopt where nothing is told.
std::optional<std::array<std::string, 3>> PostedFormTexts(JSCValue* event);

// From now on the fields of every form that a frame of any page of this process submits, of
// any encoding, go to the page's view. Before the first page.
void ReportFormBodies();

}  // namespace duvo3
