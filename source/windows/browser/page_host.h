// A page as the browser process holds it: a view of its own placed inside its window's view,
// with its options and extra request headers. A window keeps its pages by name
// (BrowserWinHost::pages) and its IE pages, which are pages of kind "iepage" in a view of the separate
// engine context, apart (BrowserWinHost::iePages).
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <string>

#include <json/json.h>

#include "engine/browser.h"
#include "lib/messaging/object_kind.h"
#include "windows/browser/browser_events.h"
#include "windows/common/page_options.h"

namespace duvo3 {

class BrowserPageHost {
 public:
  // The options' name becomes the page's name. `kind` is kPage or kIePage.
  BrowserPageHost(std::string name, std::string winName, PageOptions options,
           std::shared_ptr<Browser> browser, ObjectKind kind = ObjectKind::kPage);
  BrowserPageHost(const BrowserPageHost&) = delete;
  BrowserPageHost& operator=(const BrowserPageHost&) = delete;

  const std::string& name() const { return name_; }
  const std::string& winName() const { return winName_; }
  ObjectKind kind() const { return kind_; }
  // Where the page's messages, answers and listeners are filed.
  ObjectAddress address() const;
  PageOptions& options() { return options_; }
  const PageOptions& options() const { return options_; }
  const std::shared_ptr<Browser>& browser() const { return browser_; }
  // Null until a script sets the page's extra request headers.
  Json::Value& extraHeaders() { return extraHeaders_; }
  // Certificate decisions held for the page's listener, by CertificateKey of the page's name.
  HeldCertificates& pendingCertificates() { return pendingCertificates_; }

 private:
  std::string name_;
  std::string winName_;
  ObjectKind kind_;
  PageOptions options_;
  std::shared_ptr<Browser> browser_;
  Json::Value extraHeaders_;
  HeldCertificates pendingCertificates_;
};

// The page of that name in the window of that name, or null.
std::shared_ptr<BrowserPageHost> FindPage(const std::string& winName, const std::string& pageName);
// The IE page of that name in the window of that name, or null.
std::shared_ptr<BrowserPageHost> FindIePage(const std::string& winName, const std::string& pageName);

}  // namespace duvo3
