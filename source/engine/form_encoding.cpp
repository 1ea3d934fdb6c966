#include "engine/form_encoding.h"

#include <cstring>
#include <exception>

#include <json/json.h>

#include "lib/base/text.h"
#include "lib/messaging/form_body_message.h"

namespace duvo3 {

namespace {

constexpr std::string_view kMultipart = "multipart/form-data";
constexpr std::string_view kTextPlain = "text/plain";
constexpr std::string_view kUrlEncoded = "application/x-www-form-urlencoded";

// Every line end of a field's name or value, whichever it was, goes as CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

// Letters, digits and "*-._" stay, a space is "+", any other byte %XX.
void AppendUrlEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (g_ascii_isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

// A quoted name of a part's header: the quote and the line end characters escaped.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string MultipartText(const PostedFormFields& form, const std::string& boundary) {
  std::string out;
  for (const FormField& field : form.fields) {
    out += "--" + boundary + "\r\nContent-Disposition: form-data; name=";
    AppendQuoted(out, WithCrLf(field.name));
    if (field.file) {
      out += "; filename=";
      AppendQuoted(out, field.value);
      out += "\r\nContent-Type: " + (field.type.empty() ? std::string("application/octet-stream") : field.type);
      // The file's content is an element of its own: the first one ends here.
      return out + "\r\n\r\n";
    }
    out += "\r\n\r\n" + WithCrLf(field.value) + "\r\n";
  }
  return out + "--" + boundary + "--\r\n";
}

constexpr std::size_t kFieldsTextMost = std::size_t{6} * kFormFieldsBound;

// The number of texts of a JSON text: each begins and ends with a quote that no backslash
// escapes (a quote inside a text always has one before it, and a backslash there is doubled).
std::size_t TextsIn(std::string_view json) {
  std::size_t quotes = 0;
  for (std::size_t at = json.find('"'); at != std::string_view::npos; at = json.find('"', at + 1)) {
    std::size_t backslashes = 0;
    while (backslashes < at && json[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) ++quotes;
  }
  return quotes / 2;
}

}  // namespace

std::optional<PostedFormFields> ReadPostedForm(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFormBodyParameterType))) {
    return std::nullopt;
  }
  const gchar* action = nullptr;
  const gchar* enctype = nullptr;
  const gchar* fieldsText = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &action, &enctype, &fieldsText);
  PostedFormFields form{action, enctype, {}};
  // A form longer or of more fields (three texts each) than a told one can be is over the
  // bound before its text is parsed: a parsed field costs the host far more than its text. A
  // character is at most six bytes of the text (a control character's escape), and a field's
  // own punctuation is within its cost.
  if (g_strcmp0(fieldsText, "null") == 0 || std::strlen(fieldsText) > kFieldsTextMost ||
      TextsIn(fieldsText) > static_cast<std::size_t>(kFormFieldsMost) * 3) {
    form.overBound = true;
    return form;
  }
  Json::Value fields;
  try {
    fields = ParseJsonText(fieldsText);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!fields.isArray()) return std::nullopt;
  for (const Json::Value& field : fields) {
    if (!field.isArray() || field.size() != 4 || !field[0].isString() || !field[1].isString() ||
        !field[2].isBool() || !field[3].isString()) {
      return std::nullopt;
    }
    form.fields.push_back({field[0].asString(), field[1].asString(), field[2].asBool(), field[3].asString()});
  }
  return form;
}

std::string BoundaryOf(std::string_view contentType) {
  // The parameter's name in any case; the value up to the next parameter, quotes taken off.
  std::string lower(contentType);
  ToLower(lower);
  for (std::size_t at = lower.find(';'); at != std::string::npos; at = lower.find(';', at + 1)) {
    std::size_t name = lower.find_first_not_of(" \t", at + 1);
    if (name == std::string::npos || lower.compare(name, 9, "boundary=") != 0) continue;
    std::string_view value = contentType.substr(name + 9);
    value = value.substr(0, value.find(';'));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::string();
}

std::optional<std::string> FormBodyText(const PostedFormFields& form, std::string_view contentType) {
  if (form.overBound) return std::string();
  // The request says how the body went (a submitting button may have chosen another encoding
  // than the form's); the form's own where it names none of the three.
  std::string media(contentType.substr(0, contentType.find(';')));
  Trim(ToLower(media));
  const std::string& encoding = media == kMultipart || media == kTextPlain || media == kUrlEncoded
                                    ? media
                                    : form.enctype;
  if (encoding == kMultipart) {
    const std::string boundary = BoundaryOf(contentType);
    if (boundary.empty()) return std::nullopt;
    return MultipartText(form, boundary);
  }
  std::string out;
  for (const FormField& field : form.fields) {
    // Without multipart a file goes by its name.
    if (encoding == kTextPlain) {
      out += WithCrLf(field.name) + "=" + WithCrLf(field.value) + "\r\n";
      continue;
    }
    if (!out.empty()) out += '&';
    AppendUrlEncoded(out, WithCrLf(field.name));
    out += '=';
    AppendUrlEncoded(out, WithCrLf(field.value));
  }
  return out;
}

}  // namespace duvo3
