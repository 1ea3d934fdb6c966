// Which requests of a page go to the host for the cross-origin white list: a script's read
// (fetch, XMLHttpRequest) of a target that the list names for the reading document's origin,
// and nothing else. A request alone cannot tell: a form posted to a plain-http address carries
// an Origin header and, unlike one to https or loopback, no Sec-Fetch-Mode, so it looks like a
// read. The document can: each document gets, before its first script runs, its own fetch and
// XMLHttpRequest that mark an admitted read with a token issued for it once. The extension's
// request hook routes only a request whose token it issued for the request's Origin (and the
// preflight the engine sends ahead of such a read); everything else, navigations above all,
// goes to its target as the engine's own load.
//
// The marked read's body is handed to the engine as plain bytes (the multipart form of a
// FormData with its boundary, a Blob's content, a string's UTF-8): the host cannot read a body
// that holds a Blob or File. A synchronous XMLHttpRequest cannot wait for a Blob's bytes, so
// one whose body holds a Blob or File fails with a NetworkError; one with a FormData of texts
// is sent as its multipart form.
#pragma once

#include <jsc/jsc.h>

#include <string>

namespace duvo3 {

// Gives the document of `origin` (its serialised security origin, read before its scripts)
// the marking fetch and XMLHttpRequest. Leaves a document of an opaque origin as it is: no
// entry names it. Nothing is left on the global object but the two replaced members.
void RouteScriptReads(JSCContext* context, const std::string& origin);

// Whether the application's list, as the host last published it, admits a read of `url` by
// a document of `origin`: an http(s) target of another origin that an entry names for it.
bool ListAdmitsRead(const std::string& origin, const std::string& url);

// A token for one read by a document of `origin` (empty when none can be made), and its use:
// true once for a token issued for that origin, false for any other text.
std::string IssueReadToken(const std::string& origin);
bool TakeReadToken(const std::string& token, const std::string& origin);

}  // namespace duvo3
