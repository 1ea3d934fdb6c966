/*
 * Keeps one FrameContext per frame id in an ordered map and hands back each entry it drops, so the
 * caller decides when that context reference goes. Replace, RemoveFrame and RemoveBrowser move
 * entries out of the map. Find and OfBrowser return copies. All of it is reached through
 * ProcessFrameContexts, the instance held by the web process.
 */
#include "host/renderer/api/frame_contexts.h"

#include "host/renderer/web_process.h"

namespace duvo3 {

std::optional<FrameContext> FrameContexts::Replace(FrameContext entry) {
  auto found = frames_.find(entry.frameId);
  if (found == frames_.end()) {
    frames_.emplace(entry.frameId, std::move(entry));
    return std::nullopt;
  }
  // When the same context pointer is already kept, the new entry is dropped whole, so its other
  // fields (browser, main frame, trusted flag) do not update the kept entry either.
  if (found->second.context.get() == entry.context.get()) return std::nullopt;
  FrameContext old = std::move(found->second);
  found->second = std::move(entry);
  return old;
}

void FrameContexts::MarkTrusted(std::uint64_t frameId, bool trusted) {
  auto found = frames_.find(frameId);
  if (found != frames_.end()) found->second.trusted = trusted;
}

std::optional<FrameContext> FrameContexts::RemoveFrame(std::uint64_t frameId) {
  auto found = frames_.find(frameId);
  if (found == frames_.end()) return std::nullopt;
  FrameContext old = std::move(found->second);
  frames_.erase(found);
  return old;
}

std::vector<FrameContext> FrameContexts::RemoveBrowser(int browserId) {
  std::vector<FrameContext> removed;
  // erase returns the next iterator, so the loop advances by hand only when nothing was erased; a
  // browser with no frames gives an empty vector.
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (it->second.browserId == browserId) {
      removed.push_back(std::move(it->second));
      it = frames_.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

std::optional<FrameContext> FrameContexts::Find(std::uint64_t frameId) const {
  auto found = frames_.find(frameId);
  if (found == frames_.end()) return std::nullopt;
  return found->second;
}

std::vector<FrameContext> FrameContexts::OfBrowser(int browserId) const {
  std::vector<FrameContext> found;
  for (const auto& [frameId, entry] : frames_) {
    if (entry.browserId == browserId) found.push_back(entry);
  }
  return found;
}

FrameContexts& ProcessFrameContexts() {
  return WebProcess().frame_contexts;
}

}  // namespace duvo3
