#include "engine/dropped_links.h"

#include <algorithm>

namespace duvo3 {

void DroppedLinks::Offered(std::uint64_t drag, const std::string& url) {
  if (url.empty()) return;
  if (drag != drag_) {
    // Another drag: the one before was never dropped here, or is done.
    drag_ = drag;
    dropped_ = false;
    offered_.clear();
  }
  if (dropped_) {
    Keep(url);
  } else if (std::find(offered_.begin(), offered_.end(), url) == offered_.end() && offered_.size() < kKept) {
    offered_.push_back(url);
  }
}

void DroppedLinks::Dropped(std::uint64_t drag) {
  if (drag != drag_) {
    drag_ = drag;
    offered_.clear();
  }
  dropped_ = true;
  for (const std::string& url : offered_) Keep(url);
  offered_.clear();
}

bool DroppedLinks::Take(const std::string& url) { return std::erase(kept_, url) != 0; }

void DroppedLinks::Forget() {
  // A drag on its way over the view stays: dropped later, its links are still nobody's.
  kept_.clear();
}

void DroppedLinks::Keep(const std::string& url) {
  if (std::find(kept_.begin(), kept_.end(), url) != kept_.end()) return;
  kept_.push_back(url);
  while (kept_.size() > kKept) kept_.pop_front();
}

}  // namespace duvo3
