// The events of an IE page's view in the browser process: what its engine does becomes
// "Callback_" + event to the listener the page's script registered (its listener table), and
// the actions a listener decides on are held meanwhile. A listener's "Continue_" answer
// completes them: a held navigation goes on as its original request, exactly once, and a held
// download is saved.
//
//   OnBeforeNavigate2   [URL, true]       every navigation of the view's frames (the engine does
//                                         not tell a target frame) that is no server redirect;
//                                         held
//   OnDocumentComplete  [true, URL]       once per document, when its main frame has loaded
//   OnTitleChange       [title]           every title the document gets (not the empty one the
//                                         engine gives while a load starts)
//   OnNavigateError     [code, URL, true] an HTTP status of 400 or more (the response is held,
//                                         so no error page shows) or a network error in the
//                                         internet error codes (IeNavigateErrorCode), whose
//                                         error page is not shown
//   OnWindowClosing     [false]           the document asked to close the view, which stays
//   OnGetIEDownload     [URL, file name, method, request headers, cookie, post body]
//                                         a response the engine would save (it cannot show it,
//                                         or it is an attachment) once the document completed,
//                                         while the application's "isDetectIeFileDownload" is
//                                         true; offered to the application's listener first;
//                                         held. The post body is that of the form the page
//                                         posted (its first element); "" for any other request.
// An event goes only to a listener whose view is still open; without one the view goes on as
// it would.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <string>

#include <json/json.h>

#include "host/browser/listeners.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

class Browser;
class BrowserPageHost;
class PolicyHold;
struct LoadError;
struct NavigationRequest;
struct ResponseInfo;

// Whether the page has a listener of `event` whose view still lives (one whose view has gone
// counts as none: the action goes on as without it).
bool PageListens(const BrowserPageHost& page, const std::string& event);
// Sends "Callback_" + event with the items to the page's live listener through the EventSender
// (items that do not fit the event's schema are logged, not sent); false when it has none.
bool SendIeEvent(const BrowserPageHost& page, const std::string& event, const Json::Value& items);

// What the IE page's document raised ("RaiseEvent": [name, values...]) as the event
// kIePageEventRaised to `listener`: the name and kIePageRaisedValueCount texts, "" for the
// values the document did not give (or gave as no text).
void PostRaisedEvent(const ObjectAddress& page, const Listener& listener, const ObjectMessage& raise);

// The IE page of this process's windows whose view the browser is; null for any other browser (a
// popup dialog's, a view whose IE page or window has gone).
std::shared_ptr<BrowserPageHost> IePageOf(const Browser& browser);

// The shared text that names the temporary IE page a new IE window waits in: kIePageTempNameKey
// kept as putStr keeps texts (its name upper-cased), so that every process reads and removes it
// as one.
std::string TempIePageKey();
// The name of the temporary IE page a new IE window waits in, as the new-window handling keeps
// it; "" when there is none.
std::string TempIePageName();
// The application reports its IE pages' downloads ("isDetectIeFileDownload" of its record).
bool DetectsIeDownloads();

// The hooks of the IE views' handler, by the engine's events.
bool IeHoldNavigation(const std::shared_ptr<Browser>& browser, const NavigationRequest& request,
                      const std::shared_ptr<PolicyHold>& hold);
bool IeHoldResponse(const std::shared_ptr<Browser>& browser, const ResponseInfo& response,
                    const std::shared_ptr<PolicyHold>& hold);
bool IeHideErrorPage(const std::shared_ptr<Browser>& browser, const LoadError& error,
                     const std::string& failedUrl);
void IeDocumentCommitted(const std::shared_ptr<Browser>& browser, const std::string& url);
void IeDocumentCompleted(const std::shared_ptr<Browser>& browser, const std::string& url);
void IeTitleChanged(const std::shared_ptr<Browser>& browser, const std::string& title);
// A script of the view asked to close it: true when a listener took the request over (the view
// stays); false lets the view close as it asked.
bool IeWindowClosing(const std::shared_ptr<Browser>& browser);
// The view went: what its events held goes with it, and so does its call semaphore.
void IeViewGone(const std::shared_ptr<Browser>& browser);

// Which answer a replay completes: a navigation's, a navigation error's, or a new window's that
// another IE page is to show.
enum class IeReplay { kNavigation, kNavigateError, kNewWindow };

// A listener let the navigation to `url` go on: the decision held for it is used (the original
// request), once; without one the page navigates to the URL anew, its own events passed by, on
// behalf of the document that asked for it (the starter of the reported navigation or error, or
// of the new window: NewIeWindowStarter), which may refuse it (LoadIePageUrl). A replay on the
// temporary new-window page does nothing; any other drops that temporary page (its view, its
// place in its window and its record). Always true.
bool ReplayIeNavigation(BrowserPageHost& page, const std::string& url, IeReplay replay);
// A listener let the download of `url` go on: the held response is saved, once; without one the
// page asks for the URL anew, on behalf of the document that asked for the download, and saves
// it, without reporting it again. Always true.
bool ResumeIeDownload(BrowserPageHost& page, const std::string& url);

}  // namespace duvo3
