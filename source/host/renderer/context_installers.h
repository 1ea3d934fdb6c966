// What is put on a new script context of a trusted frame, and what is dropped when it goes.
//
// The host's objects are installed in a fixed order: the system object "duvo", the
// application object "dapp", then, in a window's own browser or a page's browser, "dwin" and,
// in a page's browser, "dpage". Each has a slot; the code that owns an object fills its slot
// from the extension's registration list (RegisterRendererParts, renderer_parts.h). An empty
// slot puts nothing. The web processes of IE views fill only the last slot, window.external.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/messaging/object_message.h"

namespace duvo3 {

class RendererWinHost;
class RendererPageHost;

enum class ContextSlot { kSystemObject = 0, kAppObject, kWinObject, kPageObject, kIeExternal };
inline constexpr int kContextSlotCount = 5;

// A new script context and what the render process knows of it.
struct ContextSetup {
  JSCContext* context = nullptr;
  WebKitWebPage* page = nullptr;
  WebKitFrame* frame = nullptr;
  int browserId = 0;
  std::uint64_t frameId = 0;
  bool mainFrame = true;
  // Who the context's browser is: "app", "win", "page" or empty.
  std::string type;
  std::string name;
  std::string pname;
  // Posts a message to the host through the context's frame.
  std::function<void(const ObjectMessage&)> post;
  // The window of a window's or page's browser, and the page of a page's browser, as the
  // windows' resolver finds them (SetContextHostResolver); null for the other slots' contexts.
  std::shared_ptr<RendererWinHost> win;
  std::shared_ptr<RendererPageHost> pageHost;
};

struct ContextInstaller {
  // Puts the object on the context's global object.
  std::function<void(const ContextSetup&)> install;
  // Drops what the object kept for the context (listeners, caches); may be empty.
  std::function<void(JSCContext* context)> release;
};

void SetContextInstaller(ContextSlot slot, ContextInstaller installer);
const ContextInstaller& ContextInstallerAt(ContextSlot slot);

// Fills `win` (and, for a page's browser, `pageHost`) of the setup of a window's or page's
// browser before their slots are installed. The windows register it; without one both stay
// null.
using ContextHostResolver = std::function<void(ContextSetup& setup)>;
void SetContextHostResolver(ContextHostResolver resolver);
const ContextHostResolver& CurrentContextHostResolver();

}  // namespace duvo3
