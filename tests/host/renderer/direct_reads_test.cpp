/*
 * Tests two routing checks for reads between pages. DirectReadRoutes is fed steps through Apply,
 * and each case then asks MayGoStraight whether kCaller's read of kRead may skip the host.
 * IsLinkedRead is given one message at a time, each differing from a good read in one field, and
 * must say whether a link for kRead and kCaller takes it.
 */
#include "host/renderer/direct_reads.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/renderer/relay_rows.h"

namespace duvo3 {
namespace {

// Distinct page ids. kOther stands both for a page that is read and for a page that sends to the
// host, so no step can be mistaken for one of kCaller or kRead.
constexpr int kCaller = 4;
constexpr int kRead = 7;
constexpr int kOther = 9;

// What happened, one letter each: the caller sent the host something ('s'); the host answered
// its read of kRead ('a') or of another page ('o'); another page of the process sent the host
// something ('x'); kRead went ('g'); the caller went ('c').
void Apply(DirectReadRoutes& routes, const std::string& steps) {
  for (char step : steps) {
    switch (step) {
      case 's': routes.HostSent(kCaller); break;
      case 'a': routes.HostAnsweredRead(kCaller, kRead); break;
      case 'o': routes.HostAnsweredRead(kCaller, kOther); break;
      case 'x': routes.HostSent(kOther); break;
      case 'g': routes.ForgetPage(kRead); break;
      case 'c': routes.ForgetPage(kCaller); break;
      // FAIL returns from Apply at once, so a mistyped steps string stops the test instead of
      // being skipped silently.
      default: FAIL() << "no step " << step;
    }
  }
}

// Only what follows the last answered read of kRead counts. For example "sassa" gives s (not
// straight), a (straight), s (not), s, and a (straight again), so the result is true.
TEST(DirectReadRoutesTest, AReadGoesStraightOnlyWhileNothingWasSentThroughTheHostSinceItsLastAnsweredRead) {
  const struct {
    const char* what;
    const char* steps;
    bool straight;
  } cases[] = {
      {"nothing yet: the first read goes through the host", "", false},
      {"the host answered a read of the page", "sa", true},
      {"then a script for the page went through the host", "sas", false},
      {"the host answered a read of that page again", "sassa", true},
      {"an answered read of another page says nothing of this one", "sso", false},
      {"another page of the process sending to the host does not matter", "sax", true},
      {"the page read went, and so did what the caller's reads of it went by", "sag", false},
      {"the caller went and came again", "sac", false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh object, so one case's steps cannot leak into the next.
    DirectReadRoutes routes;
    Apply(routes, c.steps);
    EXPECT_EQ(routes.MayGoStraight(kCaller, kRead), c.straight) << c.what;
  }
}

// Builds a read of a window in "main" whose only argument is the caller id as a number; wait
// defaults to true, the form a link takes.
ObjectMessage Read(const char* name, int caller, bool wait = true) {
  ObjectMessage message = ObjectMessage::ForWin(name, wait, "main");
  message.Add(caller);
  return message;
}

TEST(DirectReadRoutesTest, ALinkTakesOnlyItsCallersWaitingReadsOfItsOwnPage) {
  struct LinkCase {
    const char* what;
    int frameBrowser;
    ObjectMessage message;
    bool taken;
  };
  ObjectMessage pageRead = ObjectMessage::ForPage(kTextMessage, true, "child", "main");
  pageRead.Add(kCaller);
  // Three messages that break one rule each: no caller argument, the caller given as text instead
  // of a number, and an object of the app kind instead of a window.
  ObjectMessage noCaller = ObjectMessage::ForWin(kSourceMessage, true, "main");
  ObjectMessage textCaller = ObjectMessage::ForWin(kSourceMessage, true, "main");
  textCaller.Add(std::to_string(kCaller));
  ObjectMessage appRead = ObjectMessage::ForApp(kSourceMessage, true);
  appRead.Add(kCaller);
  const std::vector<LinkCase> cases = {
      {"a window's markup", kRead, Read(kSourceMessage, kCaller), true},
      {"a page's text", kRead, pageRead, true},
      {"a frame speaking for another browser", kOther, Read(kSourceMessage, kCaller), false},
      {"another caller's release", kRead, Read(kSourceMessage, kOther), false},
      {"a message that is no read", kRead, Read("ExecuteJavaScript", kCaller), false},
      {"a read that waits for nothing", kRead, Read(kSourceMessage, kCaller, false), false},
      {"no caller", kRead, noCaller, false},
      {"a caller that is no number", kRead, textCaller, false},
      {"an object of another kind", kRead, appRead, false},
  };
  for (const LinkCase& c : cases) {
    // The arguments are the linked read page, the caller, the browser the frame speaks for, and
    // the message.
    EXPECT_EQ(IsLinkedRead(kRead, kCaller, c.frameBrowser, c.message), c.taken) << c.what;
  }
}

}  // namespace
}  // namespace duvo3
