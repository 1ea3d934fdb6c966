#include "iepage/browser/ie_page_executor.h"

#include <memory>
#include <string>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "iepage/browser/ie_new_windows.h"
#include "iepage/browser/ie_page_core.h"
#include "iepage/browser/ie_page_events.h"
#include "lib/base/text.h"
#include "windows/browser/browser_rows.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_host.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

using Row = ExecutorRow<BrowserPageHost>;
using Shared = BrowserRows<BrowserPageHost>;

RequestItems Items(const ObjectMessage& message) { return {IePageRequests(), message}; }

void ExecuteJavaScript(BrowserPageHost& page, const MessageSource&, const ObjectMessage& message) {
  const std::string script = Items(message).Text("script");
  WithBrowser(page, [&](Browser& browser) { browser.EvaluateScript(script); });
}

void ModifyProperty(BrowserPageHost& page, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  ModifyPageProperty(page, in.Text("property"), ParseJsonText(in.Text("member")), IePagePropertyRows());
}

// "BringToFront" and "SetFocus" act on the IE page's window, as the window's own messages of
// those names do.
void OnWindow(BrowserPageHost& page, const MessageSource& source, const ObjectMessage& message) {
  std::shared_ptr<BrowserWinHost> win = FindWin(page.winName());
  if (!win) return;
  RunHostRow<BrowserWinHost>(win.get(), WinMessageTable(), source,
                      ObjectMessage::To(win->address(), message.name, false));
}

// The IE page's document raised a custom event: it goes to the listener of "On" + name as the
// event kIePageEventRaised with the name and the values as texts, and the document learns
// whether it went. Only the IE page's own view raises its events.
void RaiseEvent(BrowserPageHost& page, const MessageSource& source, const ObjectMessage& message) {
  bool sent = false;
  const bool ownView = page.browser() && page.browser()->id() == source.browserId;
  const RequestItems in = Items(message);
  const std::string event = in.Text("event");
  const Listener listener =
      Listeners().Find(page.address(), std::string(kIePageListenerPrefix) + event);
  if (ownView && listener.exists()) {
    PostRaisedEvent(page.address(), listener, message);
    sent = true;
  }
  FileAnswer(source, message, sent);
}

// A listener's answer "Continue_" + event completes what the event held. The download's answer
// also comes from the application's listener, so it needs none of the page's; every other
// answer counts only while the page's listener of its event exists.
struct ContinueRow {
  const char* event;
  bool needsListener;
  void (*complete)(BrowserPageHost& page, const ObjectMessage& message);
};

// The temporary page waiting for the decision shows the new window's URL.
void ContinueEvaluatedNewWindow(BrowserPageHost& page, const ObjectMessage& message) {
  ContinueNewWindow(page, Items(message).Text("url"));
}

void ContinueDownload(BrowserPageHost& page, const ObjectMessage& message) {
  ResumeIeDownload(page, Items(message).Text("url"));
}

// The IE page of this window that the listener named shows the new window's URL.
void ContinueNewWindow2(BrowserPageHost& page, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  if (std::shared_ptr<BrowserPageHost> shown = FindIePage(page.winName(), in.Text("page"))) {
    ReplayIeNavigation(*shown, in.Text("url"), IeReplay::kNewWindow);
  }
}

void ContinueBeforeNavigate(BrowserPageHost& page, const ObjectMessage& message) {
  ReplayIeNavigation(page, Items(message).Text("url"), IeReplay::kNavigation);
}

void ContinueNavigateError(BrowserPageHost& page, const ObjectMessage& message) {
  ReplayIeNavigation(page, Items(message).Text("url"), IeReplay::kNavigateError);
}

constexpr ContinueRow kContinueRows[] = {
    {kEventGetIEDownload, false, ContinueDownload},
    {kIePageEventEvaluateNewWindow, true, ContinueEvaluatedNewWindow},
    {kIePageEventNewWindow2, true, ContinueNewWindow2},
    {kIePageEventBeforeNavigate2, true, ContinueBeforeNavigate},
    {kIePageEventNavigateError, true, ContinueNavigateError},
};

void Continue(BrowserPageHost& page, const MessageSource&, const ObjectMessage& message) {
  const std::string event = message.name.substr(std::char_traits<char>::length(kContinuePrefix));
  for (const ContinueRow& row : kContinueRows) {
    if (event != row.event) continue;
    if (row.needsListener && !Listeners().Find(page.address(), event).exists()) return;
    row.complete(page, message);
    return;
  }
}

constexpr Row kIePageMessages[] = {
    {kIePageExecuteJavaScriptMessage, ReplyRule::kNoReply, ExecuteJavaScript},
    {kIePageModifyPropertyMessage, ReplyRule::kNoReply, ModifyProperty},
    {kIePageBringToFrontMessage, ReplyRule::kNoReply, OnWindow},
    {kIePageSetFocusMessage, ReplyRule::kNoReply, OnWindow},
    {kIePagePrintMessage, ReplyRule::kNoReply, Shared::Print},
    {kIePageGoBackMessage, ReplyRule::kNoReply, Shared::GoBack},
    {kIePageGoForwardMessage, ReplyRule::kNoReply, Shared::GoForward},
    {kIePageReloadMessage, ReplyRule::kNoReply, Shared::Reload},
    {kIePageReloadIgnoreCacheMessage, ReplyRule::kNoReply, Shared::ReloadIgnoreCache},
    {kIePageStopLoadMessage, ReplyRule::kNoReply, Shared::StopLoad},
    {kIePageAddListenerMessage, ReplyRule::kNoReply, Shared::AddListener},
    {kIePageRemoveListenerMessage, ReplyRule::kNoReply, Shared::RemoveListener},
    {kIePageRaiseEventMessage, ReplyRule::kAnsweredNow, RaiseEvent},
    {kContinuePrefix, ReplyRule::kNoReply, Continue},
};

}  // namespace

std::span<const ExecutorRow<BrowserPageHost>> IePageMessageTable() { return kIePageMessages; }

std::optional<ReplyRule> IePageExecutor::Execute(const MessageSource& source,
                                                 const ObjectMessage& message) {
  std::shared_ptr<BrowserPageHost> page = FindIePage(message.WindowName(), message.ObjectName());
  return RunHostRow<BrowserPageHost>(page.get(), kIePageMessages, source, message);
}

void InstallIePageMessageExecutor() {
  BrowserClient::SetExecutor(ObjectKind::kIePage, std::make_shared<IePageExecutor>());
}

}  // namespace duvo3
