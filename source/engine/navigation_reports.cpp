#include "engine/navigation_reports.h"

#include <utility>

namespace duvo3 {

void NavigationReports::Decided(NavigationRequest navigation, std::int64_t nowMs) {
  Entry entry;
  entry.navigation = std::move(navigation);
  entry.number = ++decided_;
  entry.dueMs = nowMs + kWaitMs;
  entries_.push_back(std::move(entry));
}

int NavigationReports::FirstUnplaced(const std::string& url, bool redirect) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.where == Where::kUnknown && entry.navigation.redirect == redirect &&
        entry.navigation.url == url) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void NavigationReports::Put(int index, bool mainFrame, int request) {
  Entry& entry = entries_[index];
  entry.where = mainFrame ? Where::kMainFrame : Where::kFrame;
  entry.request = request;
  if (mainFrame && request != 0) mainRequested_ = entry.navigation.url;
  // The main frame's document is asked for after every navigation decided before it had
  // its chance to be: whatever has not shown by now never will.
  if (mainFrame) ReadyThrough(index);
}

bool NavigationReports::Requested(int request, const std::string& url, bool mainDocument) {
  const int index = FirstUnplaced(url, false);
  if (index < 0) return false;
  Put(index, mainDocument, request);
  return true;
}

void NavigationReports::Redirected(int request, const std::string& url, bool mainDocument) {
  const int index = FirstUnplaced(url, true);
  if (index >= 0) Put(index, mainDocument, request);
}

void NavigationReports::FrameDocumentShown(const std::string& url, const std::string& frameId) {
  int found = -1;
  for (std::size_t i = 0; i < entries_.size() && found < 0; ++i) {
    const Entry& entry = entries_[i];
    if (entry.where == Where::kFrame && entry.navigation.frameId.empty() && entry.navigation.url == url) {
      found = static_cast<int>(i);
    }
  }
  // A document that asked for nothing (about:blank): its navigation was not placed yet.
  if (found < 0) {
    found = FirstUnplaced(url, false);
    if (found < 0) return;
    Put(found, false, 0);
  }
  // The navigations that the frame's request went through (its redirects) were the frame's
  // too.
  const int request = entries_[found].request;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (static_cast<int>(i) != found && (request == 0 || entry.request != request)) continue;
    if (!entry.navigation.frameId.empty()) continue;
    entry.navigation.frameId = frameId;
    entry.ready = true;
  }
}

std::uint64_t NavigationReports::FrameDocumentLoaded(const std::string& url) {
  for (Entry& entry : entries_) {
    if (entry.where == Where::kFrame && entry.navigation.url == url) {
      entry.ready = true;
      return entry.number;
    }
  }
  return 0;
}

std::uint64_t NavigationReports::RequestEnded(int request) {
  std::uint64_t last = 0;
  for (Entry& entry : entries_) {
    if (entry.request != request) continue;
    entry.ready = true;
    last = entry.number;
  }
  return last;
}

void NavigationReports::MainFrameMovedWithin(const std::string& url) {
  const int index = FirstUnplaced(url, false);
  if (index >= 0) Put(index, true, 0);
}

void NavigationReports::TellAll(const std::string& url) {
  // A document that asked for nothing (about:blank, one from the back-forward cache), or a
  // load that failed before its request (a refused redirect, too): no request of the main
  // frame placed its navigation.
  if (std::exchange(mainRequested_, std::string()) != url) {
    int index = FirstUnplaced(url, false);
    if (index < 0) index = FirstUnplaced(url, true);
    if (index >= 0) Put(index, true, 0);
  }
  ReadyThrough(static_cast<int>(entries_.size()) - 1);
}

void NavigationReports::ReadyThrough(int index) {
  for (int i = 0; i <= index; ++i) entries_[i].ready = true;
}

std::vector<NavigationRequest> NavigationReports::Take(std::int64_t nowMs) {
  std::vector<NavigationRequest> due;
  while (!entries_.empty() && (entries_.front().ready || nowMs >= entries_.front().dueMs)) {
    Entry& entry = entries_.front();
    entry.navigation.mainFrame = entry.where == Where::kMainFrame;
    if (entry.navigation.mainFrame) entry.navigation.frameId.clear();
    due.push_back(std::move(entry.navigation));
    entries_.pop_front();
  }
  return due;
}

}  // namespace duvo3
