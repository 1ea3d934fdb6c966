// Requests for one piece of work that come while it is still to be done join it: the work runs
// once for all of them, with the requesters known, and a request after that starts it anew.
// A flood of requests then costs one run for each time the work gets its turn, not one each.
//
// Not thread-safe: used on one thread (a main loop's).
#pragma once

#include <set>
#include <utility>

namespace duvo3 {

class JoinedRequests {
 public:
  // Notes a request of `requester`. True when it opens a round, whose opener arranges for the
  // work, and Close, to run; false when it joins the round already open.
  bool Join(int requester) {
    const bool opens = !open_;
    open_ = true;
    requesters_.insert(requester);
    return opens;
  }
  // Ends the open round and gives its requesters; the next Join opens a new round.
  std::set<int> Close() {
    open_ = false;
    return std::exchange(requesters_, {});
  }
  bool open() const { return open_; }

 private:
  bool open_ = false;
  std::set<int> requesters_;
};

}  // namespace duvo3
