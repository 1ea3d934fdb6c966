// The message rows that windows and pages share: each works on "an object with a browser"
// (a Host with browser(), address() and extraHeaders()), so a window's and a page's
// navigation, print, PDF, developer tools, header maps, listeners and frame choice are one
// copy. Also the guarded run of a table row that still releases a waiting caller.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/kind_executor.h"
#include "host/browser/listeners.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/app_settings.h"
#include "lib/base/callback_guard.h"
#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "windows/browser/dialog_rules.h"
#include "windows/common/print_settings.h"

namespace duvo3 {

// The operation on the host's own browser, when it has one that is still open.
template <typename Host, typename Operation>
void WithBrowser(const Host& host, Operation operation) {
  if (host.browser() && !host.browser()->closed()) operation(*host.browser());
}

// Opens the print dialog of the browser over its top-level window once the message's delivery
// is over (the dialog runs a loop of its own), and only if the browser is still open then.
void PrintWhenIdle(const std::shared_ptr<Browser>& browser);

// The host's requests are made in its own browser's web process, whose request hook adds the
// headers: it learns them from a "SetHeaderMap" message addressed to the host.
void PublishHeaderMap(const std::shared_ptr<Browser>& browser, const ObjectAddress& address,
                      const Json::Value& headers);

// The rows of the host's kind: a window's, a page's or an IE page's.
template <typename Host>
RequestItems HostItems(const Host& host, const ObjectMessage& message) {
  switch (host.address().kind) {
    case ObjectKind::kPage: return {PageRequests(), message};
    case ObjectKind::kIePage: return {IePageRequests(), message};
    default: return {WinRequests(), message};
  }
}

template <typename Host>
struct BrowserRows {
  using Row = ExecutorRow<Host>;

  static void ExecuteJavaScript(Host& host, const MessageSource&, const ObjectMessage& message) {
    RunScriptMessage(host.browser(), message);
  }
  static void ShowDevTools(Host& host, const MessageSource&, const ObjectMessage&) {
    if (ProcessSettings().dev_mode) WithBrowser(host, [](Browser& browser) { browser.ShowInspector(); });
  }
  static void CloseDevTools(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [](Browser& browser) { browser.CloseInspector(); });
  }
  static void Print(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [&](Browser&) { PrintWhenIdle(host.browser()); });
  }
  static void PrintToPdf(Host& host, const MessageSource&, const ObjectMessage& message) {
    // The settings are read before anything prints: one of the wrong kind, or a setup no
    // paper can have (which the page's process refused already), throws, and no file is
    // written.
    const RequestItems in = HostItems(host, message);
    const PdfPageSetup setup =
        PdfPageSetupOf(in.Has("settings") ? ParseJsonText(in.Text("settings")) : Json::Value());
    if (!PdfPageSetupFits(setup)) throw Error(kParamsInvalid);
    const std::string path = in.Text("path");
    WithBrowser(host, [&](Browser& browser) { browser.PrintToPdf(path, setup); });
  }
  static void GoBack(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [](Browser& browser) { browser.GoBack(); });
  }
  static void GoForward(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [](Browser& browser) { browser.GoForward(); });
  }
  static void Reload(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [](Browser& browser) { browser.Reload(); });
  }
  static void ReloadIgnoreCache(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [](Browser& browser) { browser.ReloadIgnoreCache(); });
  }
  static void StopLoad(Host& host, const MessageSource&, const ObjectMessage&) {
    WithBrowser(host, [](Browser& browser) { browser.StopLoad(); });
  }
  static void CanGoBack(Host& host, const MessageSource& source, const ObjectMessage& message) {
    bool can = false;
    WithBrowser(host, [&](Browser& browser) { can = browser.CanGoBack(); });
    FileAnswer(source, message, can);
  }
  static void CanGoForward(Host& host, const MessageSource& source,
                           const ObjectMessage& message) {
    bool can = false;
    WithBrowser(host, [&](Browser& browser) { can = browser.CanGoForward(); });
    FileAnswer(source, message, can);
  }
  static void MainFrameUrl(Host& host, const MessageSource& source,
                           const ObjectMessage& message) {
    std::string url;
    WithBrowser(host, [&](Browser& browser) { url = browser.Url(); });
    FileAnswer(source, message, url);
  }
  // The host's own web process answers and releases the caller; when the message cannot go
  // there, the caller is released now rather than at its time-out.
  static void ForwardToOwnBrowser(Host& host, const MessageSource& source,
                                  const ObjectMessage& message) {
    bool sent = false;
    WithBrowser(host, [&](Browser& browser) { sent = browser.SendProcessMessage(message); });
    if (!sent) ReleaseCallSemaphore(source.browserId, message.sequence);
  }
  static void AddListener(Host& host, const MessageSource& source, const ObjectMessage& message) {
    const RequestItems in = HostItems(host, message);
    Listeners().Set(host.address(), in.Text("event"), source.browserId, in.FrameId("frameId"));
  }
  static void RemoveListener(Host& host, const MessageSource&, const ObjectMessage& message) {
    Listeners().Remove(host.address(), HostItems(host, message).Text("event"));
  }
  // A listener's decision completes what its event held, while the listener still exists
  // (a decision whose listener was removed leaves the action held). The kind's
  // ContinueHostEvent says what each decision completes.
  static void Continue(Host& host, const MessageSource&, const ObjectMessage& message) {
    const std::string event = message.name.substr(std::char_traits<char>::length(kContinuePrefix));
    if (!Listeners().Find(host.address(), event).exists()) return;
    ContinueHostEvent(host, event, message);
  }
  static void SetHeaderMap(Host& host, const MessageSource&, const ObjectMessage& message) {
    ApplyHeaderMapText(host.extraHeaders(), HostItems(host, message).Text("headers"));
    PublishHeaderMap(host.browser(), host.address(), host.extraHeaders());
  }
  static void ClearHeaderMap(Host& host, const MessageSource&, const ObjectMessage&) {
    EmptyHeaderMap(host.extraHeaders());
    PublishHeaderMap(host.browser(), host.address(), host.extraHeaders());
  }
};

// The row of a message in the table: the "Continue_" row for every name with that prefix.
template <typename Host>
const ExecutorRow<Host>* RowOf(std::span<const ExecutorRow<Host>> rows, const std::string& name) {
  const bool decision = name.rfind(kContinuePrefix, 0) == 0;
  for (const ExecutorRow<Host>& row : rows) {
    if (decision ? row.name == std::string_view(kContinuePrefix) : name == row.name) return &row;
  }
  return nullptr;
}

// Runs the message's row on the host and gives the row's rule; nothing for no host or an
// unknown name. A failed row is dropped without an answer, as a failed operation of a
// script's object is, and the host log says which and why; one that failed before its
// answerer took over would leave nobody else to release the caller, so the caller is
// released here.
template <typename Host>
std::optional<ReplyRule> RunHostRow(Host* host, std::span<const ExecutorRow<Host>> rows,
                                    const MessageSource& source, const ObjectMessage& message) {
  const ExecutorRow<Host>* row = RowOf(rows, message.name);
  if (host == nullptr || row == nullptr) return std::nullopt;
  bool handled = true;
  try {
    if (row->body) row->body(*host, source, message);
  } catch (...) {
    handled = false;
    WriteHostLog(std::string(kRouterErrorPrefix) + message.Kind() + " " + message.name +
                     ": " + CurrentExceptionText(),
                 true);
  }
  const bool releasedElsewhere =
      row->rule == ReplyRule::kAnsweredLater || row->rule == ReplyRule::kAnsweredElsewhere;
  if (!handled && releasedElsewhere && message.Waits()) {
    ReleaseCallSemaphore(source.browserId, message.sequence);
  }
  return row->rule;
}

}  // namespace duvo3
