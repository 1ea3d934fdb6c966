#include "host/renderer/web_extension.h"

#include <map>
#include <memory>

#include "engine/message_codec.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "host/renderer/page_transport.h"
#include "host/startup/app_info.h"
#include "lib/base/app_values.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

WebKitWebExtension*& ExtensionSlot() {
  static WebKitWebExtension* extension = nullptr;
  return extension;
}

std::map<std::string, RendererDispatcher>& Dispatchers() {
  static std::map<std::string, RendererDispatcher> dispatchers;
  return dispatchers;
}

// Who each page of this process is, as read when the page was made.
std::map<int, BrowserIdentity>& Identities() {
  static std::map<int, BrowserIdentity> identities;
  return identities;
}

std::string TextAt(const Json::Value& list, Json::ArrayIndex index) {
  return list.isArray() && index < list.size() && list[index].isString() ? list[index].asString()
                                                                           : std::string();
}

gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  try {
    std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(
        webkit_user_message_get_name(message), webkit_user_message_get_parameters(message));
    if (decoded) RouteRendererMessage(static_cast<int>(webkit_web_page_get_id(page)), page, *decoded);
  } catch (...) {
  }
  return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  try {
    const int id = static_cast<int>(webkit_web_page_get_id(page));
    OpenSharedState(id);
    if (std::optional<BrowserIdentity> identity = ReadBrowserIdentity(id)) {
      Identities()[id] = *identity;
    }
    g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
  } catch (...) {
  }
}

}  // namespace

void ApplyAppInfoList(const Json::Value& list) {
  InRendererProcess() = true;
  if (!list.isArray() || list.size() < kAppInfoListSize) return;
  AppName() = TextAt(list, kAppInfoListAppName);
  AppFolder() = Utf8ToAnsi(TextAt(list, kAppInfoListAppFolder));
  ExeFolder() = Utf8ToAnsi(TextAt(list, kAppInfoListExeFolder));
  AppId() = TextAt(list, kAppInfoListAppId);
  LaunchParams() = Utf8ToAnsi(TextAt(list, kAppInfoListLaunchParams));
  HostLogPath() = ExeFolder() + kHostLogFileName;
  ShareMemoryName() = "shareMemory_" + AppId();
  ShareMemoryTempName() = "shareMemoryTemp_" + AppId();
  ShareMmMutexName() = "shareMmMutex_" + AppId();
  ShareMmMutexTempName() = "shareMmMutexTemp_" + AppId();
  SemaphoreName() = "Semaphore_" + AppId();
  DevMode() = list[kAppInfoListDevMode].isBool() && list[kAppInfoListDevMode].asBool();
  ProgramFileName() = TextAt(list, kAppInfoListProgramFileName);
  DllFolder() = Utf8ToAnsi(TextAt(list, kAppInfoListDllFolder));
  ScaleFactor() = list[kAppInfoListScaleFactor].isNumeric()
                      ? list[kAppInfoListScaleFactor].asDouble()
                      : 1.0;
}

void StartWebExtension(WebKitWebExtension* extension, GVariant* userData) {
  ExtensionSlot() = extension;
  if (userData != nullptr && g_variant_is_of_type(userData, G_VARIANT_TYPE_STRING)) {
    try {
      ApplyAppInfoList(ParseJsonText(g_variant_get_string(userData, nullptr)));
    } catch (...) {
      InRendererProcess() = true;
    }
  } else {
    InRendererProcess() = true;
  }
  SetPeerTransport(std::make_shared<PageMessageTransport>());
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}

WebKitWebExtension* CurrentWebExtension() { return ExtensionSlot(); }

std::optional<BrowserIdentity> PageIdentity(int pageId) {
  auto found = Identities().find(pageId);
  if (found != Identities().end()) return found->second;
  return std::nullopt;
}

void SetRendererDispatcher(const std::string& kind, RendererDispatcher dispatcher) {
  Dispatchers()[kind] = std::move(dispatcher);
}

void RouteRendererMessage(int browserId, WebKitWebPage* page, const ObjectMessage& message) {
  try {
    const std::string kind = message.Kind();
    auto dispatcher = Dispatchers().find(kind);
    if (dispatcher != Dispatchers().end() && dispatcher->second) {
      dispatcher->second(page, message);
    }
    if (!message.Waits()) return;
    // A window's or page's text is asked for by another browser, whose id the message
    // carries; that browser is the one waiting.
    const bool relayed = (kind == kObjectKindWin || kind == kObjectKindPage) &&
                         (message.name == "Source" || message.name == "Text");
    int waiting = browserId;
    if (relayed) {
      const Json::Value& id = message.arguments[kind == kObjectKindWin ? 3u : 4u];
      if (!id.isInt()) return;
      waiting = id.asInt();
    }
    ReleaseCallSemaphore(waiting, message.sequence);
  } catch (...) {
  }
}

}  // namespace duvo3
