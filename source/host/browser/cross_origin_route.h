// The host's answer to a white-listed cross-origin request that the web extension sent to
// the application scheme's reserved address (host/common/cross_origin_whitelist.h): the host
// fetches the target itself, for a requester whose origin the application's current list
// admits for it, and answers as a server that allows exactly that origin would. Any other
// requester (no Origin header, "null", an origin without an entry, an entry taken back) gets a
// failed load, and the target is never asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/scheme_request.h"
#include "host/common/browser_helpers.h"
#include "host/common/cross_origin_whitelist.h"

namespace duvo3 {

// The page's request headers that go on to the target: the ones that speak of the hop to the
// host (Host, Origin, the Sec-Fetch set, lengths and connection, the route's mark, the read's
// credentials mode) stay behind; so does a Cookie header, which the host makes from the
// context's cookies.
HeaderList ForwardedRequestHeaders(const HeaderList& headers);

// Whether the page's read asks for credentials (the wrapper of the page's read names its mode
// in kCrossOriginCredentialsHeader): only then does it carry the context's cookies of the
// target and keep those the target sets. Anything else, or nothing, reads without them.
bool ReadsWithCookies(const HeaderList& headers);

// The length that a Content-Length header among `headers` gives; -1 without a valid one.
std::int64_t DeclaredLength(const HeaderList& headers);

// The headers of the next hop of a redirect from `from` to `to`: to another origin the page's
// Authorization stays behind, as the engine's own request leaves it.
HeaderList RedirectedRequestHeaders(const HeaderList& headers, const std::string& from,
                                    const std::string& to);

// The length of the target's body as the page is told it before it comes: none for a HEAD
// request and the statuses without a body, unknown (-1) for one that is encoded or chunked.
std::int64_t AnsweredBodyLength(const std::string& method, int status,
                                const HeaderList& targetHeaders);

// The target's response headers as the page gets them: its own cross-origin answers, cookies
// (which would become the application's) and what speaks of the hop to the target (lengths,
// encodings, connection) stay behind; the answer admits `origin` alone, credentials included,
// and exposes every header it passes on. Like every answer of the reserved address it is
// sandboxed: the engine never makes a document of the application's origin of it.
HeaderList AnsweredHeaders(const HeaderList& targetHeaders, const std::string& origin);

// The answer to a preflight of `origin`: the method and headers it asks for are allowed.
HeaderList PreflightHeaders(const HeaderList& requestHeaders, const std::string& origin);

// The headers of a refusal of the reserved address: sandboxed and empty.
HeaderList RefusedRouteHeaders();

// Answers `request`, which asked for `target`, from the list the host holds at each step.
void AnswerCrossOriginRequest(SchemeRequest request, const std::string& target);

}  // namespace duvo3
