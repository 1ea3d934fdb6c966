// How a message from the host reaches the objects of this web process.
//
// Every object kind ("app", "win", "page", "iepage", "tray") has at most one dispatcher. The
// code that owns a kind's objects registers it, either at start-up of the extension with
// SetRendererDispatcher or, from a library of its own, with a file-scope registration:
//
//   namespace {
//   void DispatchAppEvent(int browserId, WebKitWebPage* page, const ObjectMessage& message) {...}
//   const RendererDispatcherRegistration kAppEvents(kObjectKindApp, &DispatchAppEvent);
//   }
//
// A library that registers this way is linked whole into the extension: its CMakeLists.txt
// calls duvo3_renderer_part(<its target>) (defined in source/host/renderer/CMakeLists.txt),
// so the linker keeps the registration even though nothing refers to it by name.
//
// A dispatcher looks its object up itself (FindWin, FindPage, FindTray of object_lookups.h)
// and drops a message for an object this process does not hold.
//
// The router calls the dispatcher and then, for a waiting message, releases the waiting
// caller; a dispatcher that has an answer files it in the ReplyStore before it returns and
// must not release the call itself.
//
// Everything here runs on the web process's main thread.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <functional>
#include <string>

#include "lib/messaging/object_message.h"

namespace duvo3 {

// `browserId` is the browser the message came through (the page's id); `page` is its page in
// this process. A dispatcher may throw: the router drops the exception and still releases a
// waiting caller.
using RendererDispatcher =
    std::function<void(int browserId, WebKitWebPage* page, const ObjectMessage& message)>;

// Sets the dispatcher of a kind, replacing an earlier one; an empty function removes it.
void SetRendererDispatcher(const std::string& kind, RendererDispatcher dispatcher);

// Registers a dispatcher while the extension library is loaded (static initialisation).
struct RendererDispatcherRegistration {
  RendererDispatcherRegistration(const char* kind, RendererDispatcher dispatcher) {
    SetRendererDispatcher(kind, std::move(dispatcher));
  }
};

// Routes one message from the host: the dispatcher of its kind, then, for a waiting message,
// the release of the waiting caller. Messages of a kind with no dispatcher are dropped (a
// waiting one is still released). Never throws.
void RouteRendererMessage(int browserId, WebKitWebPage* page, const ObjectMessage& message);

}  // namespace duvo3
