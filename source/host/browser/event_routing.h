// Where the engine's events of a browser go: the object that owns the browser ("app", "win"
// or "page", from the browser list) raises them as script events by the rows of its target,
// and a few decisions are taken here for every browser (console messages to the application
// log, the developer-tools page, proxy credentials, the record of the last navigation).
//
// Everything runs on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "host/startup/browser_list.h"

namespace duvo3 {

// The engine's developer-tools front end; only developer mode may show it.
inline constexpr const char* kDevToolsFrontEndUrl =
    "resource:///org/webkit/inspector/UserInterface/Main.html";
// Pages of the application keep the zoom level they have.
inline constexpr const char* kAppUrlMarker = "duvo-app://";
inline constexpr const char* kAppSchemeName = "duvo-app";

// What the router hands to a target's row: the browser by its id (-1 in `entry` when the
// host does not list it) and the browser itself, which may be null (tests).
struct RoutedBrowser {
  int browserId = -1;
  const BrowserEntry& entry;
  const std::shared_ptr<Browser>& browser;
};

// One row of an event table: what its owner does with one kind of engine event, on the
// context the table runs over. Adding an engine event is a row in each table that takes it.
template <typename Context>
struct EventRow {
  using Body = void (*)(Context& context, BrowserEvent& event);
  BrowserEventKind kind;
  Body body;
};

// Runs the row of the event's kind; false when the table has none.
template <typename Context>
bool RunEventRow(std::span<const EventRow<Context>> rows, Context& context, BrowserEvent& event) {
  for (const EventRow<Context>& row : rows) {
    if (row.kind != event.kind) continue;
    row.body(context, event);
    return true;
  }
  return false;
}

// What the owner of a browser type ("app", "win", "page") does with the engine's events of its
// browsers: its rows. An event without a row is dropped and decides nothing
// (BrowserEvent::taken stays false).
class BrowserEventTarget {
 public:
  virtual ~BrowserEventTarget() = default;
  virtual void Take(const RoutedBrowser& at, BrowserEvent& event) = 0;
};

// A target that is a table of rows over the routed browser; the table outlives the target.
class TableEventTarget : public BrowserEventTarget {
 public:
  explicit TableEventTarget(std::span<const EventRow<const RoutedBrowser>> rows) : rows_(rows) {}
  void Take(const RoutedBrowser& at, BrowserEvent& event) override {
    RunEventRow(rows_, at, event);
  }

 private:
  std::span<const EventRow<const RoutedBrowser>> rows_;
};

// Sets the target of a browser type ("win", "page"); "app" is bound from the start to the
// application's senders. An empty pointer removes a binding.
void SetBrowserEventTarget(const std::string& type, std::shared_ptr<BrowserEventTarget> target);

// Where every engine event of the host's browsers goes: the router's own steps for every
// browser (the record of the address, of the last navigation, the developer-tools page), and
// the row of the target of the browser's type, which answers the event through it. An
// unlisted browser, or one whose type has no target (yet), reaches no target.
void RouteEvent(int browserId, const std::shared_ptr<Browser>& browser, BrowserEvent& event);

// The favicon URLs as the events carry them: a JSON array of texts.
std::string FaviconUrlsText(const std::vector<std::string>& urls);

// A text that reached a host window by copy data (a second start's command line, a text sent
// by another application): the application's "OnProcessMessage", with the text up to its
// first NUL.
void RouteCopyData(const std::string& data);
// Makes RouteCopyData the hidden main window's handler of copy data; the program's start
// calls it (InstallAppMessageExecutor), a program may set another handler afterwards.
void InstallCopyDataDefault();

// Own logic.
// True when a main-frame load of `url` should get its owner's zoom level.
bool TakesOwnerZoom(const std::string& url);
// A load of `url` started in the browser: it takes the owner's zoom level (`zoom`, none for an
// owner without one) unless TakesOwnerZoom says otherwise.
void ApplyOwnerZoom(const std::shared_ptr<Browser>& browser, const std::string& url,
                    std::optional<double> zoom);
// In developer mode, the message goes to the application log under the browser's kind and
// name (both empty for a browser the host did not list). Always false.
bool HandleConsoleMessage(int browserId, int level, const std::string& message,
                          const std::string& source, int line);
// Proxy challenges get the configured proxy credentials once; a retry and everything else
// get none.
bool HandleAuthCredentials(const AuthChallenge& challenge, const std::shared_ptr<AuthCallback>& callback);

}  // namespace duvo3
