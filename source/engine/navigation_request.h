// A navigation of a view as the engine asks the host to decide it, and the body of its request.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace duvo3 {

// The body of a navigation's request, shared by every copy of the request. The engine's
// requests carry none; a page tells the body of a form it posts only after the navigation was
// decided, and the body is filled in then, for every holder of the request. Empty (false)
// until it is known; empty for good for any other request.
class PostBody {
 public:
  PostBody() = default;
  PostBody(std::string text) : slot_(std::make_shared<std::optional<std::string>>(std::move(text))) {}
  PostBody(const char* text) : PostBody(std::string(text)) {}
  // A body that is told later (Fill).
  static PostBody Awaited() {
    PostBody body;
    body.slot_ = std::make_shared<std::optional<std::string>>();
    return body;
  }
  explicit operator bool() const { return slot_ && slot_->has_value(); }
  const std::string& operator*() const { return **slot_; }
  // The first body told counts.
  void Fill(std::string text) const {
    if (slot_ && !slot_->has_value()) *slot_ = std::move(text);
  }

 private:
  std::shared_ptr<std::optional<std::string>> slot_;
};

// A navigation that the browser is about to make (the engine's request as it stands).
struct NavigationRequest {
  std::string url;
  std::string method;
  std::multimap<std::string, std::string> headers;
  // The request body: the body of a form the page posted (its first element); none for other
  // requests.
  PostBody postData;
  bool userGesture = false;
  bool redirect = false;
  // The engine's navigation type (link, form, back/forward, reload, other).
  int transitionType = 0;
  // The engine's decision names no frame: which frame a navigation went to shows only later
  // (NavigationReports), a frame where nothing showed it.
  bool mainFrame = true;
  // The frame's identifier as the page's web process knows it; empty where it told none.
  std::string frameId;
};

}  // namespace duvo3
