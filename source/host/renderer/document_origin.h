// What a new document's own script context says about its origin, read and fixed before any
// script of the page runs (the engine's "window-object-cleared").
#pragma once

#include <jsc/jsc.h>

#include <string>

namespace duvo3 {

// The document's serialised security origin ("null" when it is opaque, as for a sandboxed
// frame); the empty text when it cannot be read. The frame's URL says nothing of a sandbox,
// which only the origin shows.
std::string DocumentOriginText(JSCContext* context);

// Makes assignments to document.domain do nothing in this document, so that a document with
// the host's objects never relaxes its origin to its registrable domain: otherwise a page of
// the same site on another port (an untrusted origin) could set document.domain as well and
// reach the objects through parent, opener or a frame. Reading document.domain still works.
void RefuseDomainRelaxing(JSCContext* context);

// Makes the clipboard's script calls (every execCommand command that may read or write the
// clipboard, whatever its name's case, and the Clipboard API) refuse in this document. The host closes the clipboard of a view as soon as it hears of
// a document of an origin it does not trust, but a frame made without a response of its own
// (srcdoc, about:blank) is heard of only once it runs: its first script must find it closed.
void RefuseClipboardScripts(JSCContext* context);

}  // namespace duvo3
