// The navigations a view let go, told to the host once the engine shows which frame each went
// to: its decision names none. A main frame's navigation shows as the main frame asks for its
// document (or is redirected, or moves within its document); a frame's as a request of the
// view that is no main document asks for the navigation's URL, or as the page's web process
// sees the frame's new document, which also gives the frame's identifier. Only the main
// frame's own load places a navigation in the main frame: a page's script can hold a frame's
// request back for any time, so a navigation nothing placed is a frame's. Each navigation is
// told once, in the order they were decided: one waits for its place (a frame's also for its
// identifier) at most kWaitMs and is told as it stands then. A navigation is told as soon as
// nothing more can come for it: when its frame's load ends or fails, and (with every one
// before it) when a later one of the main frame shows.
// What a frame's load end or failure raises waits until its navigation is told (Told).
//
// Plain bookkeeping: the browser feeds in what its view and page tell and takes the navigations
// that are due. Requests are numbered by the caller (never 0).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/navigation_request.h"

namespace duvo3 {

class NavigationReports {
 public:
  static constexpr std::int64_t kWaitMs = 2000;

  // A navigation let go at `nowMs`.
  void Decided(NavigationRequest navigation, std::int64_t nowMs);
  // The view asked for a document or resource (`request`) at `url`, as the main frame's
  // document (`mainDocument`) or otherwise. True when it is the document of a waiting
  // navigation, which it places: the first of that URL not placed yet.
  bool Requested(int request, const std::string& url, bool mainDocument);
  // A document request was redirected to `url`: the redirect's navigation goes where the
  // request went.
  void Redirected(int request, const std::string& url, bool mainDocument);
  // The page's web process saw a frame's new document at `url`.
  void FrameDocumentShown(const std::string& url, const std::string& frameId);
  // A frame's document finished loading at `url`: its navigation is told. The navigation's
  // number (Told), 0 when none waits.
  std::uint64_t FrameDocumentLoaded(const std::string& url);
  // A document request ended without a document (it failed or was cancelled): its navigations
  // are told. The number of the last one, 0 when none waits.
  std::uint64_t RequestEnded(int request);
  // The main frame moved to `url` within its document.
  void MainFrameMovedWithin(const std::string& url);
  // The main frame shows another document of `url`, or failed to load it: that URL's waiting
  // navigation was the main frame's, and everything decided so far is told.
  void TellAll(const std::string& url);
  // The navigations to tell at `nowMs`, in the order they were decided.
  std::vector<NavigationRequest> Take(std::int64_t nowMs);
  // The navigation numbered `number` (and every earlier one) has been told.
  bool Told(std::uint64_t number) const {
    return entries_.empty() || entries_.front().number > number;
  }
  bool empty() const { return entries_.empty(); }

 private:
  enum class Where { kUnknown, kMainFrame, kFrame };
  struct Entry {
    NavigationRequest navigation;
    std::uint64_t number = 0;
    std::int64_t dueMs = 0;
    Where where = Where::kUnknown;
    int request = 0;
    bool ready = false;
  };
  // The first navigation of `url` not placed yet, a redirect or not; -1 when none.
  int FirstUnplaced(const std::string& url, bool redirect) const;
  // Places the entry; a main frame's navigation is told with everything before it.
  void Put(int index, bool mainFrame, int request);
  void ReadyThrough(int index);

  std::deque<Entry> entries_;
  std::uint64_t decided_ = 0;
  // The URL of the last navigation the main frame asked for since it last showed a document.
  std::string mainRequested_;
};

}  // namespace duvo3
