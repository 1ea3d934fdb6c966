/*
 * Carries out the application's "app" messages through a constant table whose rows pair a message
 * name with how its waiting caller is answered and the handler to run; MakeAppExecutor hands that
 * table and an AppExecutorContext to MakeTableExecutor. Each handler reads its items by name
 * through Items. It then either changes the context's state (the cross-origin white-list, the
 * extra headers, the joined memory release) and acts through AppEffects, or calls a subsystem's
 * operations, looked up anew on every message and skipped while none is registered. Some handlers
 * write process-wide state directly: BrowserProcess() fields, the listener table and the registry.
 * Calls answered later file their answer from a callback and then release the waiting caller.
 */
#include "host/browser/app_executor.h"

#include <algorithm>
#include <functional>

#include "engine/browser.h"
#include "host/browser/listeners.h"
#include "host/browser/object_operations.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/trusted_origins.h"
#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// The member of a shared object's record that names the browser owning it.
inline constexpr const char* kCustomObjectOwnerMember = "browserId";

// Every handler reads its items through this pairing of AppRequests() with the message, by name
// rather than by position.
RequestItems Items(const ObjectMessage& message) { return {AppRequests(), message}; }

void UpdateOpenerWinName(int browserId) {
  const BrowserEntry entry = FindBrowserEntry(browserId);
  // An unknown browser (id -1) or the application browser leaves the stored opener name unchanged;
  // a window-type entry gives its name, any other type its pname.
  if (entry.browserId == -1 || entry.type == kBrowserTypeApp) return;
  BrowserProcess().opener_win_name = entry.type == kBrowserTypeWin ? entry.name : entry.pname;
}

// Ids keep the order of open_browsers, with null entries skipped, and are gathered afresh on each
// call.
std::vector<int> OpenBrowserIds() {
  std::vector<int> ids;
  for (const std::shared_ptr<Browser>& browser : BrowserProcess().open_browsers) {
    if (browser) ids.push_back(browser->id());
  }
  return ids;
}

}  // namespace

std::optional<int> FindCustomObjectOwner(const std::string& name,
                                         const std::vector<int>& openBrowserIds) {
  std::string key = name;
  // The name is looked up upper-cased, so "obj" and "OBJ" find the same record; a missing record
  // gives nothing at once.
  const Json::Value record = RegistryGet(kRegistryKindCustomObj, ToUpper(key));
  if (record.isNull()) return std::nullopt;
  // A record that is not an object, or whose owner member is not an int, counts as owner 0, which
  // matches only if an open browser has id 0. E.g. owner 5 with open ids {3, 5} gives 5; with {3}
  // alone it gives nothing.
  const Json::Value& owner =
      record.isObject() ? record[kCustomObjectOwnerMember] : Json::Value::nullSingleton();
  const int ownerId = owner.isInt() ? owner.asInt() : 0;
  auto found = std::find(openBrowserIds.begin(), openBrowserIds.end(), ownerId);
  if (found == openBrowserIds.end()) return std::nullopt;
  return *found;
}

std::optional<int> ForwardCustomFunc(const ObjectMessage& message,
                                     const std::vector<int>& openBrowserIds) {
  // The object's name is the message's "object" item.
  const std::optional<int> owner =
      FindCustomObjectOwner(Items(message).Text("object"), openBrowserIds);
  // Nobody waits on the semaphore: the caller polls for a getter's result, which the owner
  // files itself.
  if (owner) SendToPeerProcess(PeerProcess::kRenderer, false, *owner, message, kCallTimeout);
  return owner;
}

CrossOriginEntry CrossOriginEntryOf(const ObjectMessage& message) {
  const RequestItems in = Items(message);
  CrossOriginEntry entry;
  entry.sourceOrigin = in.Text("sourceOrigin");
  // Empty fields take defaults, e.g. an empty source origin becomes kAppSourceOriginPrefix
  // followed by the application's id. Both the add handler and the remove handler build their
  // entry here, so a remove message written like its add message matches the stored entry.
  if (entry.sourceOrigin.empty()) entry.sourceOrigin = kAppSourceOriginPrefix + BrowserProcess().app_info.id;
  entry.targetProtocol = in.Text("targetProtocol");
  if (entry.targetProtocol.empty()) entry.targetProtocol = kDefaultTargetProtocol;
  entry.targetDomain = in.Text("targetDomain");
  entry.allowSubdomains = in.Flag("allowSubdomains");
  return entry;
}

namespace {

using Context = AppExecutorContext;
using Row = ExecutorRow<Context>;

void CreateWin(Context&, const MessageSource& source, const ObjectMessage& message) {
  // The opener name is recorded before the check, so it changes even when no window operations are
  // registered.
  UpdateOpenerWinName(source.browserId);
  if (WindowOperations* windows = RegisteredWindowOperations()) {
    const RequestItems in = Items(message);
    windows->CreateWin(in.Text("name"), in.Text("options"), source.browserId);
  }
}

void CreateChromeWin(Context&, const MessageSource&, const ObjectMessage& message) {
  if (WindowOperations* windows = RegisteredWindowOperations()) {
    windows->CreateChromeWin(Items(message).Text("url"));
  }
}

void CopyDWinFromChrome(Context&, const MessageSource& source, const ObjectMessage& message) {
  if (WindowOperations* windows = RegisteredWindowOperations()) {
    const RequestItems in = Items(message);
    // The whole source goes to the operation, not only its browser id.
    windows->CloneWinForTab(source, in.Text("tabWin"), in.Text("sourceWin"));
  }
}

void RemoveWin(Context&, const MessageSource&, const ObjectMessage& message) {
  if (WindowOperations* windows = RegisteredWindowOperations()) {
    windows->RemoveWin(Items(message).Text("name"));
  }
}

void CreateTray(Context&, const MessageSource&, const ObjectMessage& message) {
  if (TrayOperations* trays = RegisteredTrayOperations()) {
    trays->CreateTray(Items(message).Text("name"));
  }
}

void RemoveTray(Context&, const MessageSource&, const ObjectMessage& message) {
  if (TrayOperations* trays = RegisteredTrayOperations()) {
    trays->RemoveTrayForPage(Items(message).Text("name"));
  }
}

void ShowDevTools(Context& context, const MessageSource&, const ObjectMessage&) {
  // Opening is allowed only in dev mode; closing is not gated, so tools opened earlier can always
  // be closed.
  if (ProcessSettings().dev_mode) context.effects.ShowDevTools();
}

void CloseDevTools(Context& context, const MessageSource&, const ObjectMessage&) {
  context.effects.CloseDevTools();
}

void Close(Context& context, const MessageSource&, const ObjectMessage&) {
  context.effects.Shutdown();
}

void ClearCrossOriginWhitelist(Context& context, const MessageSource&, const ObjectMessage&) {
  context.app.crossOriginWhitelist().clear();
  // The emptied list is still applied, so the engine drops the entries it had.
  context.effects.ApplyCrossOriginWhitelist(context.app.crossOriginWhitelist());
}

void AddCrossOriginWhitelist(Context& context, const MessageSource&, const ObjectMessage& message) {
  auto& list = context.app.crossOriginWhitelist();
  const CrossOriginEntry entry = CrossOriginEntryOf(message);
  // Entries are compared by equality, so adding one already present changes nothing; the list is
  // applied either way.
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  context.effects.ApplyCrossOriginWhitelist(list);
}

void RemoveCrossOriginWhitelist(Context& context, const MessageSource&,
                                const ObjectMessage& message) {
  auto& list = context.app.crossOriginWhitelist();
  // Every equal entry is removed; a message that matches none still applies the unchanged list.
  list.erase(std::remove(list.begin(), list.end(), CrossOriginEntryOf(message)), list.end());
  context.effects.ApplyCrossOriginWhitelist(list);
}

void SendKeyEvent(Context& context, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // One to three codes make a key stroke; anything else none.
  if (!in.Further().empty()) return;
  std::vector<std::uint32_t> keys;
  for (const char* key : {"key1", "key2", "key3"}) {
    // Only keys that are present are taken, in key1..key3 order, so key1 = 17 and key3 = 65
    // without key2 give {17, 65}; each value is cast to an unsigned 32-bit code.
    if (in.Has(key)) keys.push_back(static_cast<std::uint32_t>(in.Int(key)));
  }
  // With no key at all, nothing is sent.
  if (keys.empty()) return;
  context.effects.SendKeys(keys);
}

void SetProxy(Context&, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // Both texts are overwritten together on every message and kept in the browser process state.
  BrowserProcess().proxy_user_name = in.Text("userName");
  BrowserProcess().proxy_password = in.Text("password");
}

void AddListener(Context&, const MessageSource& source, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // Registers the calling browser and the given frame in Listeners(), the table that
  // AppEventSender reads, so its Listens and Send see this listener from now on.
  Listeners().Set(ObjectAddress::App(), in.Text("event"), source.browserId, in.FrameId("frameId"));
}

void RemoveListener(Context&, const MessageSource&, const ObjectMessage& message) {
  // Removal is by event name alone, whichever browser registered the listener.
  Listeners().Remove(ObjectAddress::App(), Items(message).Text("event"));
}

void CallCustomFunc(Context&, const MessageSource&, const ObjectMessage& message) {
  // The owner's id that comes back is not used here.
  ForwardCustomFunc(message, OpenBrowserIds());
}

void GetCookie(Context& context, const MessageSource& source, const ObjectMessage& message) {
  // The message's sequence is passed only when its caller waits, 0 otherwise, together with the
  // asking browser.
  context.effects.CollectCookies(Items(message).Text("url"), source.browserId,
                                 message.Waits() ? message.sequence : 0);
}

void RemoveCookie(Context& context, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  context.effects.DeleteCookies(in.Text("url"), in.Text("name"));
}

// Files the answer for the caller of `message` and only then releases it when it waits; what
// the IE cookie store answers, later, from its callback. An empty text is still an answer.
std::function<void(const Json::Value&)> AnswerIeCookieCall(const MessageSource& source,
                                                           const ObjectMessage& message) {
  // The browser id and a copy of the message are captured because the callback may run after this
  // handler has returned, when `source` and `message` are gone; the MessageSource rebuilt for
  // filing carries no browser pointer.
  return [browserId = source.browserId, message](const Json::Value& data) {
    GuardCallback(message.name.c_str(),
                  [&] { FileAnswer(MessageSource{browserId, nullptr}, message, data); });
    // Released whatever happened: the caller then reads what is there instead of waiting out
    // its time-out.
    if (message.Waits()) ReleaseCallSemaphore(browserId, message.sequence);
  };
}

void GetIECookie(Context&, const MessageSource& source, const ObjectMessage& message) {
  auto answer = AnswerIeCookieCall(source, message);
  IeCookieOperations* cookies = RegisteredIeCookieOperations();
  // Without IE views there is no store to ask: nothing is filed and the caller goes on.
  if (cookies == nullptr) return answer(Json::Value());
  const RequestItems in = Items(message);
  cookies->Get(in.Text("url"), in.Text("name"),
               [answer](const std::string& text) { answer(text); });
}

void SetIECookie(Context&, const MessageSource& source, const ObjectMessage& message) {
  auto answer = AnswerIeCookieCall(source, message);
  IeCookieOperations* cookies = RegisteredIeCookieOperations();
  // As in GetIECookie, no store means an immediate null answer and then the release.
  if (cookies == nullptr) return answer(Json::Value());
  const RequestItems in = Items(message);
  cookies->Set(in.Text("url"), in.Text("data"),
               [answer](bool done) { answer(done); });
}

void SetDetectIeFileDownload(Context&, const MessageSource&, const ObjectMessage& message) {
  // The record is the whole registry document: only the member goes back, so that nothing
  // another process changed meanwhile is undone, and nothing is written without a record.
  if (!RegistryGetAppMembers({}).isObject()) return;
  Json::Value member(Json::objectValue);
  member[kDetectIeFileDownloadMember] = Items(message).Flag("detect");
  RegistryPut(kObjectKindApp, member);
}

void SendAppMessage(Context& context, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // All three texts go through NormalizeUtf8 before the copy data is sent.
  context.effects.SendCopyData(NormalizeUtf8(in.Text("windowClass")), NormalizeUtf8(in.Text("windowTitle")),
                               NormalizeUtf8(in.Text("text")));
}

void ExecuteJavaScript(Context& context, const MessageSource&, const ObjectMessage& message) {
  // The whole message is passed on unchanged; this handler reads none of its items.
  context.effects.RunScriptInAppBrowser(message);
}

void SetHeaderMap(Context& context, const MessageSource&, const ObjectMessage& message) {
  const Json::Value headers = ParseJsonText(Items(message).Text("headers"));
  // Anything but an object (or null) only empties what was set.
  context.app.extraHeaders() = headers.isObject() ? headers : Json::Value();
  // Published on every message, even when the headers did not change.
  context.effects.PublishExtraHeaders(context.app.extraHeaders());
}

void ClearHeaderMap(Context& context, const MessageSource&, const ObjectMessage&) {
  // The null value stands for no extra headers from now on.
  context.app.extraHeaders() = Json::Value();
  context.effects.PublishExtraHeaders(context.app.extraHeaders());
}

void ReleaseMemory(Context& context, const MessageSource& source, const ObjectMessage&) {
  // Each release asks every web process to trim its heap: calls in a flood, one release each,
  // kept this process and every page busy long after the flood. One release at a time is
  // enough: the calls that come before it runs join it.
  if (!context.memoryRelease.Join(source.browserId)) return;
  // Close gives the joined caller ids, e.g. calls from browsers 2, 4 and 2 before the idle turn
  // give {2, 4}, and those web processes are skipped. The lambda holds the context by reference,
  // which relies on the context outliving the executor.
  context.effects.RunWhenIdle([&context] { context.effects.ReleaseMemory(context.memoryRelease.Close()); });
}

// Each message name appears once. The middle column sets how a waiting caller is answered: the
// three white-list messages now, and the cookie read and the IE cookie calls later, from their
// callbacks; RemoveCookie, unlike GetCookie, gets no reply.
constexpr Row kAppMessages[] = {
    {kCreateWinMessage, ReplyRule::kNoReply, CreateWin},
    {kCreateChromeWinMessage, ReplyRule::kNoReply, CreateChromeWin},
    {kCopyDWinFromChromeMessage, ReplyRule::kNoReply, CopyDWinFromChrome},
    {kRemoveWinMessage, ReplyRule::kNoReply, RemoveWin},
    {kCreateTrayMessage, ReplyRule::kNoReply, CreateTray},
    {kRemoveTrayMessage, ReplyRule::kNoReply, RemoveTray},
    {kShowDevToolsMessage, ReplyRule::kNoReply, ShowDevTools},
    {kCloseDevToolsMessage, ReplyRule::kNoReply, CloseDevTools},
    {kCloseMessage, ReplyRule::kNoReply, Close},
    {kClearCrossOriginWhitelistMessage, ReplyRule::kAnsweredNow, ClearCrossOriginWhitelist},
    {kAddCrossOriginWhitelistMessage, ReplyRule::kAnsweredNow, AddCrossOriginWhitelist},
    {kRemoveCrossOriginWhitelistMessage, ReplyRule::kAnsweredNow, RemoveCrossOriginWhitelist},
    {kSendKeyEventMessage, ReplyRule::kNoReply, SendKeyEvent},
    {kSetProxyMessage, ReplyRule::kNoReply, SetProxy},
    {kAddListenerMessage, ReplyRule::kNoReply, AddListener},
    {kRemoveListenerMessage, ReplyRule::kNoReply, RemoveListener},
    {kCallCustomFuncMessage, ReplyRule::kNoReply, CallCustomFunc},
    // The cookie managers answer later; their callbacks file the answer and release the caller.
    {kGetCookieMessage, ReplyRule::kAnsweredLater, GetCookie},
    {kRemoveCookieMessage, ReplyRule::kNoReply, RemoveCookie},
    {kGetIECookieMessage, ReplyRule::kAnsweredLater, GetIECookie},
    {kSetIECookieMessage, ReplyRule::kAnsweredLater, SetIECookie},
    {kSetDetectIeFileDownloadMessage, ReplyRule::kNoReply, SetDetectIeFileDownload},
    {kSendAppMessageMessage, ReplyRule::kNoReply, SendAppMessage},
    {kExecuteJavaScriptMessage, ReplyRule::kNoReply, ExecuteJavaScript},
    {kSetHeaderMapMessage, ReplyRule::kNoReply, SetHeaderMap},
    {kClearHeaderMapMessage, ReplyRule::kNoReply, ClearHeaderMap},
    {kReleaseMemoryMessage, ReplyRule::kNoReply, ReleaseMemory},
};

}  // namespace

// A span over the static table, valid for the life of the program.
std::span<const ExecutorRow<AppExecutorContext>> AppMessageTable() { return kAppMessages; }

std::shared_ptr<KindExecutor> MakeAppExecutor(AppExecutorContext& context) {
  // Every executor made here shares the one table, and each works on the context it is given.
  return MakeTableExecutor(context, AppMessageTable());
}

}  // namespace duvo3
