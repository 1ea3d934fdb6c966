#include "iepage/browser/ie_page_events.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include <glib.h>
#include <json/json.h>

#include "engine/browser.h"
#include "engine/cookie_store.h"
#include "host/browser/app_events.h"
#include "host/browser/app_executor.h"
#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_download_name.h"
#include "iepage/browser/ie_event_rules.h"
#include "iepage/browser/ie_new_windows.h"
#include "iepage/browser/ie_page_core.h"
#include "host/common/app_settings.h"
#include "lib/base/content_types.h"
#include "lib/base/recent_entries.h"
#include "lib/base/text.h"
#include "windows/browser/page_host.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

// Answered decisions are kept so that a second answer for them does nothing; this many at most.
inline constexpr std::size_t kKeptDecisions = 32;

// A decision held for the listener of `event`.
struct HeldDecision {
  std::string event;
  std::shared_ptr<PolicyHold> hold;
};

// What one IE view's events remember.
struct IeViewEvents {
  IeEventMarks marks;
  // The URL of the document the view shows (committed), whose cookie a download reports.
  std::string documentUrl;
  std::vector<HeldDecision> held;
  // The latest reports' starters by event and URL, also of those whose decision a newer load
  // voided: a replay or a resumption that has to ask anew asks on behalf of the document that
  // asked first.
  RecentEntries<std::pair<std::string, std::string>, LoadStarter> starters{kKeptDecisions};

  void NoteStarter(const std::string& event, const std::string& url, const LoadStarter& starter) {
    starters.Put({event, url}, starter);
  }

  // The starter of the report of the event for the URL; an unknown document when there is
  // none.
  LoadStarter StarterOf(const std::string& event, const std::string& url) const {
    const LoadStarter* starter = starters.Find({event, url});
    return starter != nullptr ? *starter : LoadStarter::Document(std::string());
  }

  // The decision of the event for the URL: pending, or answered already; null when none is.
  PolicyHold* Find(const std::string& event, const std::string& url) const {
    for (const HeldDecision& decision : held) {
      if (decision.event == event && decision.hold->url() == url) return decision.hold.get();
    }
    return nullptr;
  }

  // An earlier decision of the same event and URL is replaced; decisions a newer load voided
  // go, and the oldest answered ones once there are too many.
  void Keep(const std::string& event, const std::shared_ptr<PolicyHold>& hold) {
    std::erase_if(held, [&](const HeldDecision& decision) {
      return (decision.event == event && decision.hold->url() == hold->url()) ||
             decision.hold->state() == PolicyHold::State::kIgnored;
    });
    while (held.size() >= kKeptDecisions) {
      auto answered = std::find_if(held.begin(), held.end(),
                                   [](const HeldDecision& decision) { return !decision.hold->pending(); });
      if (answered == held.end()) break;
      held.erase(answered);
    }
    held.push_back(HeldDecision{event, hold});
  }
};

// Kept past the process's end: a decision still held then is not the engine's business any
// more (its views go first).
std::map<int, IeViewEvents>& ViewEvents() {
  static auto* events = new std::map<int, IeViewEvents>();
  return *events;
}

IeViewEvents& EventsOf(const Browser& browser) { return ViewEvents()[browser.id()]; }

// A listener whose view has gone gets nothing: the action goes on as without one.
bool ListenerAlive(const Listener& listener) {
  if (!listener.exists()) return false;
  std::shared_ptr<Browser> view = Browser::FromId(listener.browserId);
  return view && !view->closed();
}

bool AppListensForDownloads() {
  return ListenerAlive(Listeners().Find(ObjectAddress::App(), kEventGetIEDownload));
}

bool SameText(const std::string& a, const char* b) { return g_ascii_strcasecmp(a.c_str(), b) == 0; }

// The engine saves an attachment rather than show it.
bool IsAttachment(const HeaderList& headers) {
  for (const auto& [name, value] : headers) {
    if (!SameText(name, "Content-Disposition")) continue;
    std::string kind = value.substr(0, value.find(';'));
    Trim(kind);
    return SameText(kind, "attachment");
  }
  return false;
}

// The request's header lines as one text, lines separated by CR LF.
std::string HeaderText(const HeaderList& headers) {
  std::string text;
  for (const auto& [name, value] : headers) {
    if (!text.empty()) text += "\r\n";
    text += name + ": " + value;
  }
  return text;
}

// What the document's script reads as document.cookie: the cookies that are not HTTP-only.
std::string DocumentCookie(const std::vector<EngineCookie>& cookies) {
  std::string text;
  for (const EngineCookie& cookie : cookies) {
    if (cookie.httpOnly) continue;
    if (!text.empty()) text += "; ";
    text += cookie.name + "=" + cookie.value;
  }
  return text;
}

// The download found on the page, to be offered once the document's cookie is read.
struct FoundDownload {
  std::string pageName;
  std::string winName;
  std::string url;
  std::string fileName;
  std::string method;
  std::string headers;
  // The body of the form that posted the request (its first element); empty for other requests.
  std::string body;
};

// The application's listener is offered the download first; without one the page's. A download
// nobody takes any more (the listeners went while the cookie was read) is the engine's again.
void OfferDownload(const FoundDownload& found, const std::shared_ptr<PolicyHold>& hold,
                   const std::string& cookie) {
  if (!hold->pending()) return;
  std::shared_ptr<BrowserPageHost> page = FindIePage(found.winName, found.pageName);
  if (!page) {
    hold->Ignore();
    return;
  }
  if (AppListensForDownloads() &&
      AppEvents().OnGetIEDownload(found.pageName, found.winName, found.url, found.fileName,
                                  found.method, found.headers, cookie, found.body)) {
    return;
  }
  if (SendIeEvent(*page, kEventGetIEDownload,
                  EventItems({found.url, found.fileName, found.method, found.headers, cookie, found.body}))) {
    return;
  }
  hold->Default();
}

bool HoldDownload(BrowserPageHost& page, IeViewEvents& events, const ResponseInfo& response,
                  const std::shared_ptr<PolicyHold>& hold, const LoadStarter& starter) {
  if (!events.marks.documentComplete() || !DetectsIeDownloads()) return false;
  if (!AppListensForDownloads() && !PageListens(page, kEventGetIEDownload)) return false;
  FoundDownload found{page.name(), page.winName(), response.url,
                      IeDownloadName(response.headers, LoadExtensionsByContentType(ProcessSettings().exe_folder)),
                      response.requestMethod == "POST" ? "POST" : "", HeaderText(response.requestHeaders),
                      response.requestBody.value_or("")};
  if (found.fileName.empty()) return false;
  events.Keep(kEventGetIEDownload, hold);
  events.NoteStarter(kEventGetIEDownload, response.url, starter);
  // The decision stays held while the store reads the cookie.
  auto offer = [found, hold](const std::vector<EngineCookie>& cookies) {
    OfferDownload(found, hold, DocumentCookie(cookies));
  };
  if (events.documentUrl.empty() ||
      !ReadUrlCookies(ContextCookieManager(ContextKind::kSeparate), events.documentUrl, offer)) {
    offer({});
  }
  return true;
}

// The temporary new-window page goes from the window and the registry: its view, its place in
// the window's IE pages and its record.
void DropTempIePage(const std::string& winName, const std::string& temp) {
  if (temp.empty()) return;
  if (std::shared_ptr<BrowserWinHost> win = FindWin(winName)) {
    RemoveIePageObject(*win, temp);
    return;
  }
  RegistryRemove(kRegistryKindIePage, temp, winName);
}

}  // namespace

bool PageListens(const BrowserPageHost& page, const std::string& event) {
  return ListenerAlive(Listeners().Find(page.address(), event));
}

bool SendIeEvent(const BrowserPageHost& page, const std::string& event, const Json::Value& items) {
  if (!PageListens(page, event)) return false;
  return EventSender(Listeners()).Send(page.address(), event, items);
}

void PostRaisedEvent(const ObjectAddress& page, const Listener& listener, const ObjectMessage& raise) {
  Json::Value items = EventItems({raise.Argument(0)});
  for (Json::ArrayIndex n = 1; n <= kIePageRaisedValueCount; ++n) {
    const Json::Value& value = raise.Argument(n);
    items.append(value.isString() ? value : Json::Value(""));
  }
  std::optional<ObjectMessage> raised = CheckedEventMessage(IePageEventSchemas(), page, kIePageEventRaised, items);
  if (raised) PostToListener(listener, *raised);
}

std::shared_ptr<BrowserPageHost> IePageOf(const Browser& browser) {
  for (const auto& [winName, win] : BrowserWinObjects()) {
    if (!win) continue;
    for (const auto& [pageName, page] : win->iePages()) {
      if (page && page->browser().get() == &browser) return page;
    }
  }
  return nullptr;
}

std::string TempIePageKey() {
  std::string key = kIePageTempNameKey;
  return ToUpper(key);
}

std::string TempIePageName() {
  const Json::Value temp = RegistryGet(kRegistryKindCustomObj, TempIePageKey());
  return temp.isString() ? temp.asString() : std::string();
}

bool DetectsIeDownloads() {
  const Json::Value record = RegistryGetAppMembers({kDetectIeFileDownloadMember});
  if (!record.isObject()) return false;
  const Json::Value& detect = record[kDetectIeFileDownloadMember];
  return detect.isBool() && detect.asBool();
}

bool IeHoldNavigation(const std::shared_ptr<Browser>& browser, const NavigationRequest& request,
                      const std::shared_ptr<PolicyHold>& hold) {
  // A server's redirect belongs to the navigation that was decided already.
  if (request.redirect) return false;
  std::shared_ptr<BrowserPageHost> page = IePageOf(*browser);
  if (!page) return false;
  IeViewEvents& events = EventsOf(*browser);
  if (events.marks.PassNavigation(request.url)) return false;
  if (!SendIeEvent(*page, kIePageEventBeforeNavigate2, EventItems({request.url, true}))) return false;
  events.Keep(kIePageEventBeforeNavigate2, hold);
  events.NoteStarter(kIePageEventBeforeNavigate2, request.url,
                     hold->starter().value_or(LoadStarter::Document(std::string())));
  return true;
}

bool IeHoldResponse(const std::shared_ptr<Browser>& browser, const ResponseInfo& response,
                    const std::shared_ptr<PolicyHold>& hold) {
  std::shared_ptr<BrowserPageHost> page = IePageOf(*browser);
  if (!page) return false;
  IeViewEvents& events = EventsOf(*browser);
  if (response.httpStatus >= 400) {
    if (events.marks.PassNavigateError(response.url)) return false;
    if (!SendIeEvent(*page, kIePageEventNavigateError,
                     EventItems({response.httpStatus, response.url, true}))) {
      return false;
    }
    events.Keep(kIePageEventNavigateError, hold);
    events.NoteStarter(kIePageEventNavigateError, response.url, browser->loadStarter());
    return true;
  }
  if (response.canShow && !IsAttachment(response.headers)) return false;
  if (events.marks.PassDownload(response.url)) {
    hold->Download();
    return true;
  }
  return HoldDownload(*page, events, response, hold, browser->loadStarter());
}

bool IeHideErrorPage(const std::shared_ptr<Browser>& browser, const LoadError& error,
                     const std::string& failedUrl) {
  const std::int32_t code = IeNavigateErrorCode(error.domain, error.engineCode);
  if (code == 0) return false;
  std::shared_ptr<BrowserPageHost> page = IePageOf(*browser);
  IeViewEvents& events = EventsOf(*browser);
  if (!page || events.marks.PassNavigateError(failedUrl)) return false;
  if (!SendIeEvent(*page, kIePageEventNavigateError, EventItems({code, failedUrl, true}))) return false;
  events.NoteStarter(kIePageEventNavigateError, failedUrl, browser->loadStarter());
  return true;
}

void IeDocumentCommitted(const std::shared_ptr<Browser>& browser, const std::string& url) {
  IeViewEvents& events = EventsOf(*browser);
  events.marks.Committed();
  events.documentUrl = url;
}

void IeDocumentCompleted(const std::shared_ptr<Browser>& browser, const std::string& url) {
  if (!EventsOf(*browser).marks.Completed(url)) return;
  if (std::shared_ptr<BrowserPageHost> page = IePageOf(*browser)) {
    SendIeEvent(*page, kIePageEventDocumentComplete, EventItems({true, url}));
  }
}

void IeTitleChanged(const std::shared_ptr<Browser>& browser, const std::string& title) {
  if (title.empty()) return;
  if (std::shared_ptr<BrowserPageHost> page = IePageOf(*browser)) {
    SendIeEvent(*page, kIePageEventTitleChange, EventItems({title}));
  }
}

bool IeWindowClosing(const std::shared_ptr<Browser>& browser) {
  std::shared_ptr<BrowserPageHost> page = IePageOf(*browser);
  return page && SendIeEvent(*page, kIePageEventWindowClosing, EventItems({false}));
}

void IeViewGone(const std::shared_ptr<Browser>& browser) {
  ViewEvents().erase(browser->id());
  RemoveCallSemaphore(browser->id());
}

bool ReplayIeNavigation(BrowserPageHost& page, const std::string& url, IeReplay replay) {
  const std::string temp = TempIePageName();
  if (!temp.empty() && page.name() == temp) return true;
  if (!page.browser() || page.browser()->closed()) return true;
  IeViewEvents& events = EventsOf(*page.browser());
  const bool afterError = replay == IeReplay::kNavigateError;
  const char* event = afterError ? kIePageEventNavigateError : kIePageEventBeforeNavigate2;
  PolicyHold* held = events.Find(event, url);
  // A decision that was answered already goes on only once.
  if (held && held->state() == PolicyHold::State::kUsed) return true;
  const bool holding = held && held->pending();
  if (!holding && !events.marks.ReplayBy(url, afterError)) return true;
  DropTempIePage(page.winName(), temp);
  if (holding) {
    held->Use();
  } else {
    // Made anew for the document that asked for it: a new window's opener, else the document
    // whose navigation the event reported.
    LoadIePageUrl(page, url,
                  replay == IeReplay::kNewWindow ? NewIeWindowStarter(url) : events.StarterOf(event, url));
  }
  return true;
}

bool ResumeIeDownload(BrowserPageHost& page, const std::string& url) {
  if (!page.browser() || page.browser()->closed()) return true;
  IeViewEvents& events = EventsOf(*page.browser());
  PolicyHold* held = events.Find(kEventGetIEDownload, url);
  if (held && held->pending()) {
    held->Download();
    return true;
  }
  if (held && held->state() == PolicyHold::State::kDownloaded) return true;
  events.marks.ResumeBy(url);
  LoadIePageUrl(page, url, events.StarterOf(kEventGetIEDownload, url));
  return true;
}

}  // namespace duvo3
