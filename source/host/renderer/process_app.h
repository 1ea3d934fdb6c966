// The render side of the application: who the browsers of this web process are, what each new
// script context gets, and what goes when a context goes.
//
// The engine's signals map onto it in web_extension.cpp: a page made ("page-created") is a
// browser created; "window-object-cleared" of the default script world is a new context of a
// frame; a second one for the same frame, or the frame's or page's end, releases the old one.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "host/common/browser_identity.h"
#include "lib/messaging/object_message.h"
#include "host/common/trusted_origins.h"

namespace duvo3 {

class ProcessApp {
 public:
  // What the host recorded for the browser with this id (the page's id); a browser without a
  // record has an empty identity. Related views (a window's popups and pages) share one web
  // process, so each browser keeps its own.
  void OnBrowserCreated(int browserId, const std::optional<BrowserIdentity>& identity);
  void OnBrowserGone(int browserId);
  // The browser is a view of the host's own, no application page: the call semaphore that its
  // creation opened goes, and its documents get nothing.
  void OnHostView(int browserId);
  // Who the browser is; null for a browser this process was not told of or has no record.
  std::optional<BrowserIdentity> Identity(int browserId) const;

  // A new context of a frame whose document has `url` and the security origin `origin` (its
  // serialisation, "null" when opaque). Puts the host's objects on it only when the document
  // is trusted (TrustedOrigins::TrustsDocument) and its browser is no view of the host's own,
  // after making document.domain unable to relax its origin; false when it put nothing.
  bool OnContextCreated(const std::string& url, const std::string& origin, WebKitWebPage* page,
                        WebKitFrame* frame, JSCContext* context, int browserId,
                        std::uint64_t frameId, bool mainFrame);

  // A context that goes. `trusted` says whether OnContextCreated put objects on it.
  void OnContextReleased(JSCContext* context, int browserId, bool mainFrame, bool trusted);

  void SetTrustedOrigins(TrustedOrigins origins) { trusted_ = std::move(origins); }
  // The process serves IE views: a trusted context gets only the kIeExternal slot's object.
  void SetServesIeViews(bool serves) { servesIeViews_ = serves; }
  bool servesIeViews() const { return servesIeViews_; }
  const TrustedOrigins& trustedOrigins() const { return trusted_; }

  // How a message to the host leaves through a frame; the default posts through the engine.
  using FramePoster = std::function<void(int browserId, std::uint64_t frameId, const ObjectMessage&)>;
  void SetFramePoster(FramePoster poster) { poster_ = std::move(poster); }

 private:
  std::map<int, std::optional<BrowserIdentity>> identities_;
  std::set<int> hostViews_;
  TrustedOrigins trusted_;
  bool servesIeViews_ = false;
  FramePoster poster_;
};

// The process's ProcessAppInstance, made on first use.
ProcessApp& CurrentProcessApp();

// Fills the application object's slot with "dapp".
void RegisterAppObjectInstaller();

}  // namespace duvo3
