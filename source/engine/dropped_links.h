// The links dropped onto a view from outside it, which the engine loads in the view's main frame
// as if the page had asked: a load that no document of the view started. A drag offers its
// links to every view it passes over, and to the view it started in; only a drop onto the view
// makes them the engine's to load. Plain bookkeeping: browser_drops.cpp feeds in the toolkit's
// drag signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace duvo3 {

class DroppedLinks {
 public:
  // The latest drops are enough: the engine loads a dropped link at once.
  static constexpr std::size_t kKept = 8;

  // The drag `drag` (a number of its own for each drag) offers the link `url` as it comes over
  // the view.
  void Offered(std::uint64_t drag, const std::string& url);
  // The drag `drag` was dropped onto the view: the links it offered, and any it offers still.
  void Dropped(std::uint64_t drag);
  // Whether a navigation of `url` is the load of a dropped link (once).
  bool Take(const std::string& url);
  // A new document: nothing dropped before it loads now.
  void Forget();

 private:
  void Keep(const std::string& url);

  std::uint64_t drag_ = 0;
  bool dropped_ = false;
  std::vector<std::string> offered_;
  std::deque<std::string> kept_;
};

}  // namespace duvo3
