/*
 * Wraps one WebKit custom-scheme request: readers give its URI, path, method, headers and body
 * stream, and the finishing methods and Fail answer it. Every answering method first checks
 * request_ and resets it after answering, so the first answer wins and any later call returns
 * without touching the engine. String bodies go through StreamOf as a memory stream that owns its
 * bytes. FinishResponse builds a libsoup header list and also hands the engine the media type of
 * any Content-Type among the headers.
 */
#include "engine/scheme_request.h"
#include "lib/script/gchar_ptr.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace duvo3 {

std::string SchemeRequest::Uri() const {
  const char* uri = webkit_uri_scheme_request_get_uri(request_.get());
  // A null from the engine reads as an empty string, so callers never test for null.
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

std::string SchemeRequest::Method() const {
  const char* method = webkit_uri_scheme_request_get_http_method(request_.get());
  // With no method reported, the request reads as a GET.
  return method ? method : "GET";
}

// Repeated headers appear once for each occurrence, in the list's own order.
std::vector<std::pair<std::string, std::string>> HeaderPairsOf(SoupMessageHeaders* headers) {
  std::vector<std::pair<std::string, std::string>> all;
  if (headers == nullptr) return all;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) all.emplace_back(name, value);
  return all;
}

std::vector<std::pair<std::string, std::string>> SchemeRequest::Headers() const {
  return HeaderPairsOf(webkit_uri_scheme_request_get_http_headers(request_.get()));
}

GRef<GInputStream> SchemeRequest::BodyStream() const {
  return GRef<GInputStream>(webkit_uri_scheme_request_get_http_body(request_.get()));
}

namespace {

// The body moves to the heap, and the GBytes deletes it when its last reference goes, so the
// stream reads the body without copying it. The local reference is dropped once the stream holds
// its own.
GRef<GInputStream> StreamOf(std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  GRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  return stream;
}

}  // namespace

void SchemeRequest::Finish(std::string body, const std::string& contentType) {
  if (!request_) return;
  // The length is taken before the move empties the body.
  const gsize length = body.size();
  FinishStream(StreamOf(std::move(body)).get(), static_cast<std::int64_t>(length), contentType);
}

void SchemeRequest::FinishResponse(int status, const std::string& reason,
                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                   std::string body) {
  if (!request_) return;
  // The length is taken before the move empties the body.
  const gsize length = body.size();
  FinishResponse(status, reason, headers, StreamOf(std::move(body)).get(),
                 static_cast<std::int64_t>(length));
}

void SchemeRequest::FinishResponse(int status, const std::string& reason,
                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                   GInputStream* stream, std::int64_t length) {
  if (!request_) return;
  GRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length)));
  // An empty reason passes null instead of an empty phrase.
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status),
                                        reason.empty() ? nullptr : reason.c_str());
  SoupMessageHeaders* answer = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(answer, name.c_str(), value.c_str());
    // Header names compare without case, and each match sets the type again, so the last
    // Content-Type given wins; e.g. "text/html; charset=utf-8" gives the engine "text/html".
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      // The engine takes the media type alone; the header keeps its parameters.
      GCharPtr type(g_strstrip(g_strdup(value.substr(0, value.find(';')).c_str())));
      webkit_uri_scheme_response_set_content_type(response.get(), type.get());
    }
  }
  // The response takes the header list over, so it is not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), answer);
  webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
  request_.reset();
}

void SchemeRequest::FinishStream(GInputStream* stream, std::int64_t length,
                                 const std::string& contentType) {
  if (!request_) return;
  GRef<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length)));
  // The status is always 200 OK here; any other status goes through FinishResponse.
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
  // Every failure reaches the page as a not-found I/O error with `reason` as its message.
  GErrorHolder error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, reason.c_str()));
  webkit_uri_scheme_request_finish_error(request_.get(), error.get());
  request_.reset();
}

}  // namespace duvo3
