// Where the navigations a view let go are told to have gone, and when: each once, in the order
// they were decided, as soon as the engine and the page's web process show their frames.
#include "engine/navigation_reports.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

// Only the URL and the redirect flag are set; mainFrame and frameId keep their defaults until
// NavigationReports fills them when it tells the navigation.
NavigationRequest Navigation(const std::string& url, bool redirect = false) {
  NavigationRequest navigation;
  navigation.url = url;
  navigation.redirect = redirect;
  return navigation;
}

// A told navigation as "URL main" or "URL frame:ID".
std::string Told(const NavigationRequest& navigation) {
  // A frame's navigation told without an identifier prints as "URL frame:" with nothing after the
  // colon, which is how the cases spell a navigation told by timeout or by another frame's event.
  return navigation.url + (navigation.mainFrame ? " main" : " frame:" + navigation.frameId);
}

// One step: what the view shows (at `nowMs`), and the navigations told right after it.
struct Step {
  // The calls made on the reports in this step; their return values are checked inside the lambda
  // where a case cares about them.
  std::function<void(NavigationReports&)> show;
  // Exactly what Take returns right after `show`, in order; empty means nothing is told yet.
  std::vector<std::string> told;
  // The time passed to Take. Decisions are made at 0, so a step at kWaitMs - 1 is still within the
  // wait and a step at kWaitMs ends it.
  std::int64_t nowMs = 0;
};

// A decision at time 0 that tells nothing on its own; a later step's calls or time make it told.
Step Decide(const std::string& url, bool redirect = false) {
  return {[=](NavigationReports& reports) { reports.Decided(Navigation(url, redirect), 0); }, {}};
}

TEST(NavigationReportsTest, EachNavigationIsToldOnceInOrderWhenItsFrameShows) {
  const struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"the main frame's navigation, as the main frame asks for its document",
       {Decide("a"), {[](auto& r) { r.Requested(1, "a", true); }, {"a main"}}}},
      {"a frame's, once the frame's new document shows with its identifier",
       {Decide("f"),
        {[](auto& r) { EXPECT_TRUE(r.Requested(1, "f", false)); }, {}},
        {[](auto& r) { r.FrameDocumentShown("f", "7"); }, {"f frame:7"}}}},
      {"a later frame's navigation waits for the earlier one's",
       {Decide("f1"), Decide("f2"),
        {[](auto& r) {
           // f2's document shows before f1's, but f2 is held back until f1 is told, and then both
           // come out in decision order.
           r.Requested(1, "f1", false);
           r.Requested(2, "f2", false);
           r.FrameDocumentShown("f2", "8");
         },
         {}},
        {[](auto& r) { r.FrameDocumentShown("f1", "7"); }, {"f1 frame:7", "f2 frame:8"}}}},
      {"the main frame's navigation tells the earlier ones as they stand",
       {Decide("f"), Decide("u"), Decide("m"),
        {[](auto& r) { r.Requested(1, "f", false); }, {}},
        {[](auto& r) { r.Requested(2, "m", true); }, {"f frame:", "u frame:", "m main"}}}},
      // A page's script can hold a frame's request back past the wait.
      {"nothing shown within the wait: a frame's without an identifier",
       {Decide("x"), {[](auto&) {}, {}, NavigationReports::kWaitMs - 1},
        {[](auto&) {}, {"x frame:"}, NavigationReports::kWaitMs},
        {[](auto& r) { EXPECT_FALSE(r.Requested(1, "x", false)); }, {}}}},
      {"a frame without an identifier at the end of the wait: a frame's without one",
       {Decide("f"), {[](auto& r) { r.Requested(1, "f", false); }, {}, 1},
        {[](auto&) {}, {"f frame:"}, NavigationReports::kWaitMs}}},
      {"a frame's redirect goes where its request went, and shares its identifier",
       {Decide("f"), {[](auto& r) { r.Requested(1, "f", false); }, {}}, Decide("r", true),
        {[](auto& r) { r.Redirected(1, "r", false); }, {}},
        {[](auto& r) { r.FrameDocumentShown("r", "9"); }, {"f frame:9", "r frame:9"}}}},
      {"the main frame's redirect",
       {Decide("m"), {[](auto& r) { r.Requested(1, "m", true); }, {"m main"}}, Decide("r", true),
        {[](auto& r) { r.Redirected(1, "r", true); }, {"r main"}}}},
      {"a frame's request that ended without a document, redirects and all",
       {Decide("u"), Decide("f"), {[](auto& r) { r.Requested(1, "f", false); }, {}},
        Decide("r", true), {[](auto& r) { r.Redirected(1, "r", false); }, {}},
        {[](auto& r) { EXPECT_EQ(r.RequestEnded(1), 3u); }, {}},
        {[](auto&) {}, {"u frame:", "f frame:", "r frame:"}, NavigationReports::kWaitMs}}},
      {"a frame's document that asked for nothing (about:blank)",
       {Decide("about:blank"),
        {[](auto& r) { r.FrameDocumentShown("about:blank", "5"); }, {"about:blank frame:5"}}}},
      {"a frame's load end tells it without an identifier, after the earlier ones",
       {Decide("f"), Decide("u"), Decide("g"),
        {[](auto& r) {
           r.Requested(1, "f", false);
           r.Requested(2, "g", false);
           // The test expects the number of the navigation by decision order, counted from 1: g is
           // the third decided. Told(3) stays false while g still waits behind u.
           EXPECT_EQ(r.FrameDocumentLoaded("g"), 3u);
           EXPECT_FALSE(r.Told(3));
         },
         {}},
        {[](auto& r) { EXPECT_EQ(r.FrameDocumentLoaded("f"), 1u); }, {"f frame:"}},
        {[](auto& r) { EXPECT_FALSE(r.Told(3)); }, {"u frame:", "g frame:"},
         NavigationReports::kWaitMs},
        {[](auto& r) { EXPECT_TRUE(r.Told(3)); }, {}, NavigationReports::kWaitMs}}},
      {"the main frame moving within its document",
       {Decide("h#x"), {[](auto& r) { r.MainFrameMovedWithin("h#x"); }, {"h#x main"}}}},
      {"another document of the main frame tells everything",
       {Decide("u"), Decide("a"), Decide("f"), {[](auto& r) { r.Requested(1, "f", false); }, {}},
        {[](auto& r) { r.TellAll("a"); }, {"u frame:", "a main", "f frame:"}}}},
      {"the main frame's document that asked for nothing, or failed before it asked",
       {Decide("about:blank"), {[](auto& r) { r.TellAll("about:blank"); }, {"about:blank main"}}}},
      {"the main frame's redirect that failed before it asked",
       {Decide("m"), {[](auto& r) { r.Requested(1, "m", true); }, {"m main"}}, Decide("r", true),
        {[](auto& r) { r.TellAll("r"); }, {"r main"}}}},
      {"a document the main frame asked for: another navigation of its URL stays a frame's",
       {Decide("m"), Decide("m"), {[](auto& r) { r.Requested(1, "m", true); }, {"m main"}},
        {[](auto& r) { r.TellAll("m"); }, {"m frame:"}}}},
      {"two frames' navigations of one URL, each placed once",
       {Decide("f"), Decide("f"),
        {[](auto& r) {
           // Two navigations of one URL are claimed by two requests, one each. A third request of
           // that URL finds none left, so Requested returns false for it.
           EXPECT_TRUE(r.Requested(1, "f", false));
           EXPECT_TRUE(r.Requested(2, "f", false));
           // A resource of that URL that no navigation asked for.
           EXPECT_FALSE(r.Requested(3, "f", false));
         },
         {}},
        {[](auto& r) { r.FrameDocumentShown("f", "1"); }, {"f frame:1"}},
        {[](auto& r) { r.FrameDocumentShown("f", "2"); }, {"f frame:2"}}}},
      {"a request or document of no navigation places nothing",
       {Decide("a"),
        {[](auto& r) {
           // Nothing here matches a waiting navigation: b was never decided, request 1 never
           // matched, c was never decided, and a has no request yet. So a stays waiting until
           // request 2 asks for it.
           EXPECT_FALSE(r.Requested(1, "b", true));
           r.Redirected(1, "a", true);
           r.FrameDocumentShown("c", "3");
           r.FrameDocumentLoaded("a");
         },
         {}},
        {[](auto& r) { r.Requested(2, "a", true); }, {"a main"}}}},
  };
  // Each case starts from fresh reports, so no navigation carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavigationReports reports;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      // The step's calls come first, then Take at the step's time, and the navigations taken are
      // compared by their printed form.
      c.steps[i].show(reports);
      std::vector<std::string> told;
      for (const NavigationRequest& navigation : reports.Take(c.steps[i].nowMs)) {
        told.push_back(Told(navigation));
      }
      EXPECT_EQ(told, c.steps[i].told);
    }
    // Each is told once: nothing is left, however late.
    EXPECT_TRUE(reports.Take(NavigationReports::kWaitMs * 10).empty());
    EXPECT_TRUE(reports.empty());
  }
}

}  // namespace
}  // namespace duvo3
