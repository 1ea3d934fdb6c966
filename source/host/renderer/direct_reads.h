// A page's reads of another page's document ("Source", "Text") may skip the host: once the host
// has relayed such a read, it hands the two pages' web processes the ends of a socket pair (a
// link), and the caller's next reads go straight to the other page's process, which answers and
// releases the caller as it does for a relayed read.
//
// A read must not overtake what the caller sent the host before it (a script the host runs in
// the other page, say), which the host's relay keeps in order. So a read goes straight only
// while the caller has sent the host nothing since the host answered its last read of that same
// page: that answer came after the host had handled everything the caller sent before it, and
// after the other page had run what the host asked of it on the way. Anything else goes
// through the host again.
//
// The other end takes nothing but such reads of its own page by the link's caller.
#pragma once

#include <cstdint>
#include <map>

#include "lib/messaging/message_channel.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// The caller's side: what each page of this process sent the host, and since when a read of
// another page may go straight. Main thread only.
class DirectReadRoutes {
 public:
  // The page sent the host a message (of any kind, waiting or not).
  void HostSent(int pageId);
  // The host answered the page's read of `target`.
  void HostAnsweredRead(int pageId, int target);
  // Whether the page's next read of `target` may go straight (given a link).
  bool MayGoStraight(int pageId, int target) const;
  // The page is gone: its marks go with it.
  void ForgetPage(int pageId);

 private:
  struct Marks {
    std::uint64_t hostSends = 0;
    // Per other page: the page's count of sends when the host answered its read of it.
    std::map<int, std::uint64_t> answeredAt;
  };
  std::map<int, Marks> pages_;
};

// The other page's side: whether a message that came through a link made for `caller`'s reads
// of `target` is such a read (the frame's browser id, the message's name and its waiting
// caller all fit); anything else is refused.
bool IsLinkedRead(int target, int caller, int frameBrowserId, const ObjectMessage& message);

}  // namespace duvo3
