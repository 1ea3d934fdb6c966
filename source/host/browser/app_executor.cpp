#include "host/browser/app_executor.h"

#include <algorithm>

#include "engine/browser.h"
#include "host/browser/app_listeners.h"
#include "host/common/app_registry.h"
#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "lib/base/app_values.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// The message names, in the order in which they are compared.
inline constexpr const char* kCreateWin = "CreateWin";
inline constexpr const char* kCreateChromeWin = "CreateChromeWin";
inline constexpr const char* kCopyDWinFromChrome = "CopyDWinFromChrome";
inline constexpr const char* kRemoveWin = "RemoveWin";
inline constexpr const char* kCreateTray = "CreateTray";
inline constexpr const char* kRemoveTray = "RemoveTray";
inline constexpr const char* kShowDevTools = "ShowDevTools";
inline constexpr const char* kCloseDevTools = "CloseDevTools";
inline constexpr const char* kClose = "Close";
inline constexpr const char* kClearCrossOriginWhitelist = "ClearCrossOriginWhitelist";
inline constexpr const char* kAddCrossOriginWhitelist = "AddCrossOriginWhitelist";
inline constexpr const char* kRemoveCrossOriginWhitelist = "RemoveCrossOriginWhitelist";
inline constexpr const char* kSendKeyEvent = "SendKeyEvent";
inline constexpr const char* kSetProxy = "SetProxy";
inline constexpr const char* kAddListener = "AddListener";
inline constexpr const char* kRemoveListener = "RemoveListener";
inline constexpr const char* kCallCustomFunc = "CallCustomFunc";
inline constexpr const char* kGetCookie = "GetCookie";
inline constexpr const char* kRemoveCookie = "RemoveCookie";
inline constexpr const char* kGetIECookie = "GetIECookie";
inline constexpr const char* kSetIECookie = "SetIECookie";
inline constexpr const char* kSetDetectIeFileDownload = "SetDetectIeFileDownload";
inline constexpr const char* kSendAppMessage = "SendAppMessage";
inline constexpr const char* kExecuteJavaScript = "ExecuteJavaScript";
inline constexpr const char* kSetHeaderMap = "SetHeaderMap";
inline constexpr const char* kClearHeaderMap = "ClearHeaderMap";

// The member of a shared object's record that names the browser owning it.
inline constexpr const char* kCustomObjectOwnerMember = "browserId";

std::string Text(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isString() ? item.asString() : std::string();
}

bool Flag(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isBool() ? item.asBool() : (item.isNumeric() && item.asDouble() != 0);
}

std::uint32_t KeyCode(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isInt() ? static_cast<std::uint32_t>(item.asInt()) : 0;
}

std::uint64_t FrameId(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isUInt64() ? item.asUInt64() : 0;
}

void UpdateOpenerWinName(int browserId) {
  const BrowserEntry entry = FindBrowserEntry(browserId);
  if (entry.browserId == -1 || entry.type == kBrowserTypeApp) return;
  OpenerWinName() = entry.type == kBrowserTypeWin ? entry.name : entry.pname;
}

void SendKeyEvent(AppEffects& effects, const ObjectMessage& message) {
  std::vector<std::uint32_t> keys;
  switch (message.arguments.size()) {
    case 3: keys = {KeyCode(message, 0)}; break;
    case 4: keys = {KeyCode(message, 0), KeyCode(message, 1)}; break;
    case 5: keys = {KeyCode(message, 0), KeyCode(message, 1), KeyCode(message, 2)}; break;
    default: return;
  }
  effects.SendKeys(keys);
}

ScriptFrameChoice FrameChoiceOf(const ObjectMessage& message) {
  ScriptFrameChoice choice;
  const std::string name = Text(message, 2);
  const std::string identifier = Text(message, 3);
  if (Flag(message, 1)) {
    choice.kind = ScriptFrameChoice::Kind::kMain;
  } else if (!name.empty()) {
    choice.kind = ScriptFrameChoice::Kind::kNamed;
    choice.name = name;
  } else if (!identifier.empty()) {
    choice.kind = ScriptFrameChoice::Kind::kIdentified;
    choice.identifier = identifier;
  } else {
    choice.kind = ScriptFrameChoice::Kind::kFocused;
  }
  return choice;
}

void SetDetectIeFileDownload(const ObjectMessage& message) {
  Json::Value document = RegistryGet(kObjectKindApp, AppName());
  // The record is the whole registry document: writing back a failed read would wipe it.
  if (!document.isObject()) return;
  document[kDetectIeFileDownloadMember] = Flag(message, 0);
  RegistryPut(kObjectKindApp, document);
}

void SetHeaderMap(AppEffects& effects, BrowserAppState& app, const ObjectMessage& message) {
  const Json::Value headers = ParseJsonText(Text(message, 0));
  // Anything but an object (or null) only empties what was set.
  app.extraHeaders() = headers.isObject() ? headers : Json::Value();
  effects.PublishExtraHeaders(app.extraHeaders());
}

std::vector<int> OpenBrowserIds() {
  std::vector<int> ids;
  for (const std::shared_ptr<Browser>& browser : OpenBrowsers()) {
    if (browser) ids.push_back(browser->id());
  }
  return ids;
}

}  // namespace

std::optional<int> FindCustomObjectOwner(const std::string& name,
                                         const std::vector<int>& openBrowserIds) {
  std::string key = name;
  const Json::Value record = RegistryGet(kRegistryKindCustomObj, ToUpper(key));
  if (record.isNull()) return std::nullopt;
  const Json::Value& owner =
      record.isObject() ? record[kCustomObjectOwnerMember] : Json::Value::nullSingleton();
  const int ownerId = owner.isInt() ? owner.asInt() : 0;
  auto found = std::find(openBrowserIds.begin(), openBrowserIds.end(), ownerId);
  if (found == openBrowserIds.end()) return std::nullopt;
  return *found;
}

std::optional<int> ForwardCustomFunc(const ObjectMessage& message,
                                     const std::vector<int>& openBrowserIds) {
  const std::optional<int> owner = FindCustomObjectOwner(Text(message, 0), openBrowserIds);
  // Nobody waits on the semaphore: the caller polls for a getter's result, which the owner
  // files itself.
  if (owner) SendToPeerProcess(PeerProcess::kRenderer, false, *owner, message, kCallTimeout);
  return owner;
}

AppExecutorHooks& AppMessageHooks() {
  static AppExecutorHooks hooks;
  return hooks;
}

CrossOriginEntry CrossOriginEntryOf(const ObjectMessage& message) {
  CrossOriginEntry entry;
  entry.sourceOrigin = Text(message, 0);
  if (entry.sourceOrigin.empty()) entry.sourceOrigin = kAppSourceOriginPrefix + RunningAppInfo().id;
  entry.targetProtocol = Text(message, 1);
  if (entry.targetProtocol.empty()) entry.targetProtocol = kDefaultTargetProtocol;
  entry.targetDomain = Text(message, 2);
  entry.allowSubdomains = Flag(message, 3);
  return entry;
}

std::vector<std::string> CrossOriginPatterns(const std::vector<CrossOriginEntry>& entries) {
  std::vector<std::string> patterns;
  for (const CrossOriginEntry& entry : entries) {
    std::string host = entry.targetDomain.empty() ? "*" : entry.targetDomain;
    if (!entry.targetDomain.empty() && entry.allowSubdomains) host = "*." + entry.targetDomain;
    std::string pattern = entry.targetProtocol + "://" + host + "/*";
    if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
      patterns.push_back(pattern);
    }
    // "*.example.com" does not cover example.com itself.
    if (!entry.targetDomain.empty() && entry.allowSubdomains) {
      std::string bare = entry.targetProtocol + "://" + entry.targetDomain + "/*";
      if (std::find(patterns.begin(), patterns.end(), bare) == patterns.end()) {
        patterns.push_back(bare);
      }
    }
  }
  return patterns;
}

void AppMessageExecutor(AppEffects& effects, BrowserAppState& app, const MessageSource& source,
                        const ObjectMessage& message) {
  const std::string& name = message.name;
  const AppExecutorHooks& hooks = AppMessageHooks();
  Json::Value answer;

  if (name == kCreateWin) {
    UpdateOpenerWinName(source.browserId);
    if (hooks.createWin) hooks.createWin(Text(message, 0), Text(message, 1));
  } else if (name == kCreateChromeWin) {
    if (hooks.createChromeWin) hooks.createChromeWin(Text(message, 0));
  } else if (name == kCopyDWinFromChrome) {
    if (hooks.cloneWinForTab) hooks.cloneWinForTab(source, Text(message, 0), Text(message, 1));
  } else if (name == kRemoveWin) {
    if (hooks.removeWin) hooks.removeWin(Text(message, 0));
  } else if (name == kCreateTray) {
    if (hooks.createTray) hooks.createTray(Text(message, 0));
  } else if (name == kRemoveTray) {
    if (hooks.removeTray) hooks.removeTray(Text(message, 0));
  } else if (name == kShowDevTools) {
    if (DevMode()) effects.ShowDevTools();
  } else if (name == kCloseDevTools) {
    effects.CloseDevTools();
  } else if (name == kClose) {
    effects.Shutdown();
  } else if (name == kClearCrossOriginWhitelist) {
    app.crossOriginWhitelist().clear();
    effects.ApplyCrossOriginWhitelist(app.crossOriginWhitelist());
  } else if (name == kAddCrossOriginWhitelist) {
    auto& list = app.crossOriginWhitelist();
    const CrossOriginEntry entry = CrossOriginEntryOf(message);
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    effects.ApplyCrossOriginWhitelist(list);
  } else if (name == kRemoveCrossOriginWhitelist) {
    auto& list = app.crossOriginWhitelist();
    list.erase(std::remove(list.begin(), list.end(), CrossOriginEntryOf(message)), list.end());
    effects.ApplyCrossOriginWhitelist(list);
  } else if (name == kSendKeyEvent) {
    SendKeyEvent(effects, message);
  } else if (name == kSetProxy) {
    ProxyUserName() = Text(message, 0);
    ProxyPassword() = Text(message, 1);
  } else if (name == kAddListener) {
    AppListeners().SetListener(source.browserId, FrameId(message, 1), Text(message, 0));
  } else if (name == kRemoveListener) {
    AppListeners().RemoveListener(Text(message, 0));
  } else if (name == kCallCustomFunc) {
    ForwardCustomFunc(message, OpenBrowserIds());
  } else if (name == kGetCookie) {
    // The cookie manager answers later; its callback files the answer and releases the
    // caller.
    effects.CollectCookies(Text(message, 0), source.browserId, message.Waits() ? message.sequence : 0);
  } else if (name == kRemoveCookie) {
    effects.DeleteCookies(Text(message, 0), Text(message, 1));
  } else if (name == kGetIECookie) {
    if (hooks.getIeCookie) answer["data"] = hooks.getIeCookie(Text(message, 0), Text(message, 1));
  } else if (name == kSetIECookie) {
    if (hooks.setIeCookie) answer["data"] = hooks.setIeCookie(Text(message, 0), Text(message, 1));
  } else if (name == kSetDetectIeFileDownload) {
    SetDetectIeFileDownload(message);
  } else if (name == kSendAppMessage) {
    effects.SendCopyData(Utf8ToAnsi(Text(message, 0)), Utf8ToAnsi(Text(message, 1)),
                         Utf8ToAnsi(AnsiToUtf8(Text(message, 2))));
  } else if (name == kExecuteJavaScript) {
    effects.RunScriptInAppBrowser(FrameChoiceOf(message), Text(message, 0));
  } else if (name == kSetHeaderMap) {
    SetHeaderMap(effects, app, message);
  } else if (name == kClearHeaderMap) {
    app.extraHeaders() = Json::Value();
    effects.PublishExtraHeaders(app.extraHeaders());
  }

  if (!answer.isNull() && !answer["data"].isNull()) {
    ReplyStorePut(ReplyKey(AppName() + name, source.browserId, message.sequence), answer);
  }
}

}  // namespace duvo3
