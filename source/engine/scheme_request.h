// One request of a custom scheme, answered exactly once (from the main thread).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

// Every header of a libsoup header list, in its order (none for null).
std::vector<std::pair<std::string, std::string>> HeaderPairsOf(SoupMessageHeaders* headers);

class SchemeRequest {
 public:
  explicit SchemeRequest(WebKitURISchemeRequest* request)
      : request_(GRef<WebKitURISchemeRequest>::Retain(request)) {}

  std::string Uri() const;
  // The path as the URL carries it (still percent-escaped).
  std::string Path() const;
  // A request header ("Origin", "Referer"); null when the request does not carry it.
  std::optional<std::string> Header(const std::string& name) const;

  std::string Method() const;
  // Every request header as the engine sends it, in its order.
  std::vector<std::pair<std::string, std::string>> Headers() const;
  // The request's body as the engine holds it, for a reader that takes it piece by piece
  // (null when it has none); each call gives a stream from its start. Read whole here it would
  // hold the main thread for as long as a large upload takes.
  GRef<GInputStream> BodyStream() const;

  // An empty content type lets the engine decide.
  void Finish(std::string body, const std::string& contentType);
  // Answers with `length` bytes read from `stream` as the engine asks for them.
  void FinishStream(GInputStream* stream, std::int64_t length, const std::string& contentType);
  // Answers with a status, its reason and headers as given (Content-Type among them or not).
  void FinishResponse(int status, const std::string& reason,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      std::string body);
  // The same with the body read from `stream` as the engine asks for it, as it comes
  // (`length` -1 when unknown).
  void FinishResponse(int status, const std::string& reason,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      GInputStream* stream, std::int64_t length);
  // The page sees a failed load of the resource.
  void Fail(const std::string& reason);

 private:
  GRef<WebKitURISchemeRequest> request_;
};

}  // namespace duvo3
