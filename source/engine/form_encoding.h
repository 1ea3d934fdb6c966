// The body the engine sends for a posted form, rebuilt from the form's fields: the engine's
// navigation request carries none, and the page's web process knows only the fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glib.h>

namespace duvo3 {

struct FormField {
  std::string name;
  // A file's name for a file field.
  std::string value;
  bool file = false;
  // A file's type ("" when it has none).
  std::string type;
};

// A form that a page posts, as the web extension tells it (form_body_message.h).
struct PostedFormFields {
  std::string action;
  // "application/x-www-form-urlencoded", "multipart/form-data" or "text/plain".
  std::string enctype;
  std::vector<FormField> fields;
  // Its fields were more than the web extension tells (kFormFieldsBound) or a view keeps
  // (ToldForms): `fields` is empty and the form's POST gets an empty body.
  bool overBound = false;
};

// The message's parameters; nullopt for anything that is not such a message.
std::optional<PostedFormFields> ReadPostedForm(GVariant* parameters);

// The boundary that a request's Content-Type header names ("" when it names none).
std::string BoundaryOf(std::string_view contentType);

// The body's first element, as a download event reports it: the whole body of a form without
// files, in the encoding the request's Content-Type names (the form's own where it names none:
// texts in UTF-8, line ends as CR LF); for a multipart form with a file, everything before the
// first file's content. A multipart body takes the boundary of the request's Content-Type;
// without one it cannot be told (nullopt). A form over the bound gives an empty text.
std::optional<std::string> FormBodyText(const PostedFormFields& form, std::string_view contentType);

}  // namespace duvo3
