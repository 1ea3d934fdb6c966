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

}  // namespace duvo3
