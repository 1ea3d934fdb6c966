#include "engine/scheme_request.h"
#include "lib/script/gchar_ptr.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace duvo3 {

std::string SchemeRequest::Uri() const {
  const char* uri = webkit_uri_scheme_request_get_uri(request_.get());
  return uri ? uri : "";
}

std::string SchemeRequest::Path() const {
  const char* path = webkit_uri_scheme_request_get_path(request_.get());
  return path ? path : "";
}

std::optional<std::string> SchemeRequest::Header(const std::string& name) const {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request_.get());
  const char* value =
      headers != nullptr ? soup_message_headers_get_one(headers, name.c_str()) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SchemeRequest::Finish(std::string body, const std::string& contentType) {
  if (!request_) return;
  const gsize length = body.size();
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  FinishStream(stream.get(), static_cast<std::int64_t>(length), contentType);
}

void SchemeRequest::FinishStream(GInputStream* stream, std::int64_t length,
                                 const std::string& contentType) {
  if (!request_) return;
  GRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  if (!contentType.empty()) {
    webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
    // Scripts read the type from the header, as they would from a web server.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  }
  webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
  request_.reset();
}

void SchemeRequest::Fail(const std::string& reason) {
  if (!request_) return;
  GErrorHolder error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason.c_str()));
  webkit_uri_scheme_request_finish_error(request_.get(), error.get());
  request_.reset();
}

}  // namespace duvo3
