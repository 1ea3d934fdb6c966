#include "windows/renderer/win_renderer_parts.h"

#include "host/common/browser_types.h"
#include "host/common/call_semaphore.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/frame_script.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/renderer/context_installers.h"
#include "host/renderer/events/request_headers.h"
#include "windows/renderer/win_lookups.h"
#include "host/renderer/relay_rows.h"
#include "host/renderer/renderer_router.h"
#include "host/renderer/web_extension.h"
#include "lib/script/gobject_ref.h"
#include "lib/base/text.h"
#include "windows/renderer/context_hosts.h"
#include "windows/renderer/win_event_dispatcher.h"
#include "windows/renderer/win_extra_headers.h"
#include "windows/renderer/win_host.h"
#include "windows/renderer/win_live_reads.h"

namespace duvo3 {

namespace {

// The world in which documents that are not the application's own are read: the page's scripts
// run in another, so they cannot change what the document's accessors give here.
WebKitScriptWorld* ReadingWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("duvo3-reads");
  return world;
}

std::optional<std::string> ReadInReadingWorld(int browserId, MainFrameRead what) {
  WebKitWebPage* page = PageOfId(browserId);
  WebKitFrame* frame = page != nullptr ? webkit_web_page_get_main_frame(page) : nullptr;
  if (frame == nullptr) return std::nullopt;
  GRef<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, ReadingWorld()));
  if (!context) return std::nullopt;
  return ReadInContext(context.get(), what, false);
}

// "Source" and "Text" asked by another browser reach the window's own browser: the answer is
// read from its main frame and filed where the waiting caller ("caller") looks; the router
// then releases that caller.
template <MainFrameRead What>
void AnswerRelayedRead(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  const std::optional<ObjectAddress> address = message.Address();
  if (!address) return;
  const RequestItems in(address->kind == ObjectKind::kPage ? PageRequests() : WinRequests(), message);
  const Json::Value& waiting = in.Value("caller");
  if (!waiting.isInt()) return;
  const std::optional<std::string> text = ReadMainFrame(browserId, What);
  if (!text) return;
  FileCallAnswer(waiting.asInt(), message.sequence, ReplyBaseKey(*address, message.name), *text);
}

// The window's event rows serve only windows this process holds.
void DeliverEvent(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  if (FindWin(message.ObjectName()) == nullptr) return;
  DispatchWinCallback(browserId, message, WinEventEnvironment());
}

// The page's event rows serve only pages this process holds.
void DeliverPageEvent(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  if (FindPage(message.ObjectName(), message.WindowName()) == nullptr) return;
  DispatchPageCallback(browserId, message, PageEventEnvironment());
}

void CopyListener(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  if (FindWin(message.ObjectName()) == nullptr) return;
  CopyWinListener(browserId, message);
}

// The headers a window's or page's browser's requests get ("" for none).
void KeepHeaders(int, WebKitWebPage*, const ObjectMessage& message) {
  const std::optional<ObjectAddress> address = message.Address();
  const Json::Value& text = message.Argument(0);
  if (!address) return;
  SetExtraHeaders(*address, text.isString() ? ParseJsonText(text.asString()) : Json::Value());
}

// A frame chosen by name or identifier is found here, where every frame of the page is known.
void RunScriptRow(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  RunScriptMessage(browserId, message);
}

// The relay rows of a window's or page's table with their answers from the main frame.
RendererMessageTable AnsweredRelayRows() {
  RendererMessageTable rows = WinPageRelayRows();
  for (RendererMessageRow& row : rows) {
    if (row.name == kSourceMessage) row.body = &AnswerRelayedRead<MainFrameRead::kSource>;
    if (row.name == kTextMessage) row.body = &AnswerRelayedRead<MainFrameRead::kText>;
  }
  return rows;
}

}  // namespace

void RegisterWinObjectInstaller() {
  SetContextHostResolver(&ResolveContextHosts);
  SetContextInstaller(ContextSlot::kWinObject, {[](const ContextSetup& setup) {
                                                  if (setup.win) setup.win->SetThisWinGlobal(setup.context);
                                                },
                                                nullptr});
}

void RegisterPageObjectInstaller() {
  SetContextInstaller(ContextSlot::kPageObject, {[](const ContextSetup& setup) {
                                                   if (setup.pageHost) setup.pageHost->SetThisPageGlobal(setup.context);
                                                 },
                                                 nullptr});
}

void RegisterPageMessages() {
  RendererMessageTable rows = AnsweredRelayRows();
  rows.push_back({kPageSetHeaderMapMessage, false, ReplyRule::kNoReply, 0, &KeepHeaders});
  rows.push_back({kPageExecuteJavaScriptMessage, false, ReplyRule::kNoReply, 0, &RunScriptRow});
  rows.push_back({kCallbackPrefix, true, ReplyRule::kNoReply, 0, &DeliverPageEvent});
  SetRendererDispatcher(ObjectKind::kPage, std::move(rows));
}

void RegisterWinHeaderSources() {
  // A window's browser carries the window's headers, a page's browser its window's with its own
  // over them.
  SetOwnerHeaderSource(kBrowserTypeWin, [](const BrowserIdentity& identity) { return WinExtraHeaders(identity.name); });
  SetOwnerHeaderSource(kBrowserTypePage, [](const BrowserIdentity& identity) {
    return PageRequestHeaders(identity.name, identity.pname);
  });
}

void RegisterWinMessages() {
  RegisterWinHeaderSources();
  SetDocumentReader(&ReadInReadingWorld);
  RendererMessageTable rows = AnsweredRelayRows();
  rows.push_back({kWinSetHeaderMapMessage, false, ReplyRule::kNoReply, 0, &KeepHeaders});
  rows.push_back({kWinCopyListenerMessage, false, ReplyRule::kNoReply, 0, &CopyListener});
  rows.push_back({kWinExecuteJavaScriptMessage, false, ReplyRule::kNoReply, 0, &RunScriptRow});
  rows.push_back({kCallbackPrefix, true, ReplyRule::kNoReply, 0, &DeliverEvent});
  SetRendererDispatcher(ObjectKind::kWin, std::move(rows));
}

}  // namespace duvo3
