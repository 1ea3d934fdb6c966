// The live script context of each frame of this web process.
//
// The engine announces a new context ("window-object-cleared") but never that one went; a
// frame's next context, or the end of the frame or of its page, is what releases the one
// kept here. Each entry holds a reference to its context, so the pointer cannot be reused by
// a new context before the old one was released.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

struct FrameContext {
  GRef<JSCContext> context;
  int browserId = 0;
  std::uint64_t frameId = 0;
  bool mainFrame = false;
  bool trusted = false;
};

class FrameContexts {
 public:
  // Keeps the frame's new context; gives the one it replaces. The same context announced
  // again (the engine clears the same global object twice) replaces nothing.
  std::optional<FrameContext> Replace(FrameContext entry);
  void MarkTrusted(std::uint64_t frameId, bool trusted);
  // The frame went: its context.
  std::optional<FrameContext> RemoveFrame(std::uint64_t frameId);
  // The page went: the contexts of all its frames.
  std::vector<FrameContext> RemoveBrowser(int browserId);
  std::optional<FrameContext> Find(std::uint64_t frameId) const;
  // The contexts of the page's frames, whatever their documents' origins.
  std::vector<FrameContext> OfBrowser(int browserId) const;

 private:
  std::map<std::uint64_t, FrameContext> frames_;
};

FrameContexts& ProcessFrameContexts();

}  // namespace duvo3
