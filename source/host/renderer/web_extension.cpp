/*
 * Connects this web extension to the engine. StartWebExtension stores the extension, applies the
 * host's start-up data, installs the page transport, runs the parts registration, and then
 * connects page-created and the default world's window-object-cleared. Each created page has its
 * shared state opened, its identity recorded, a message handler connected, and a weak reference
 * that releases its contexts when it goes. Each cleared window object records the frame's context
 * in ProcessFrameContexts, releases the context it replaces, and hands the new one to ProcessApp.
 * Extension data is kept so that readers added later still get it, and WatchEveryNewPage fans
 * page-created out to watchers through a single emission hook.
 */
#include "host/renderer/web_extension.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/messaging/host_view_message.h"
#include "lib/messaging/message_codec.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "host/common/cross_origin_whitelist.h"
#include "host/renderer/document_origin.h"
#include "host/renderer/script_reads.h"
#include "host/renderer/frame_loads.h"
#include "host/renderer/main_history.h"
#include "host/renderer/api/frame_contexts.h"
#include "host/renderer/page_transport.h"
#include "host/renderer/process_app.h"
#include "host/renderer/renderer_router.h"
#include "host/renderer/window_open_features.h"
#include "host/common/app_info_list.h"
#include "host/common/app_settings.h"
#include "host/renderer/web_process.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

WebKitWebExtension*& ExtensionSlot() {
  return WebProcess().extension;
}

// Yields an empty string for a list that is no array, an index past its end, or an item that is no
// string.
std::string TextAt(const Json::Value& list, Json::ArrayIndex index) {
  return list.isArray() && index < list.size() && list[index].isString() ? list[index].asString()
                                                                           : std::string();
}

// Order matters: a page-link message is adopted first, then the host-view notice is handled, and
// only any other message reaches ReceiveHostMessage. Returning TRUE marks every message as
// handled.
gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (AdoptPageLink(page, message)) return TRUE;
  if (g_strcmp0(webkit_user_message_get_name(message), kHostViewMessageName) == 0) {
    // The page id serves as the browser id everywhere in this process.
    CurrentProcessApp().OnHostView(static_cast<int>(webkit_web_page_get_id(page)));
    return TRUE;
  }
  ReceiveHostMessage(page, webkit_user_message_get_name(message), webkit_user_message_get_parameters(message));
  return TRUE;
}

// Passes along the trusted flag recorded when the context was created, so ProcessApp knows whether
// it had put objects on that context.
void ReleaseContext(const FrameContext& entry) {
  CurrentProcessApp().OnContextReleased(entry.context.get(), entry.browserId, entry.mainFrame,
                                         entry.trusted);
}

// The engine drops its frame object when the frame goes; so does its context.
void OnFrameGone(gpointer data, GObject*) {
  GuardCallback("OnFrameGone", [&] {
    // The frame id arrives as the weak reference's data pointer, as packed in
    // OnWindowObjectCleared.
    const auto frameId = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
    // A frame with no recorded context yields nothing, so nothing is released.
    if (std::optional<FrameContext> old = ProcessFrameContexts().RemoveFrame(frameId)) {
      ReleaseContext(*old);
    }
  });
}

void OnPageGone(gpointer data, GObject*) {
  GuardCallback("OnPageGone", [&] {
    const int id = GPOINTER_TO_INT(data);
    // Every context of the page's frames is released before the browser's identity is dropped.
    for (const FrameContext& old : ProcessFrameContexts().RemoveBrowser(id)) ReleaseContext(old);
    CurrentProcessApp().OnBrowserGone(id);
  });
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  GuardCallback("OnWindowObjectCleared", [&] {
    const int browserId = static_cast<int>(webkit_web_page_get_id(page));
    const std::uint64_t frameId = webkit_frame_get_id(frame);
    GRef<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    // A frame with no context in this world gets no entry, no watchers and no objects.
    if (!context) return;

    FrameContext entry;
    entry.context = context;
    entry.browserId = browserId;
    entry.frameId = frameId;
    entry.mainFrame = webkit_frame_is_main_frame(frame);
    // known decides both whether the frame still needs its weak reference, which is added once per
    // frame, and whether this call starts a new document.
    const bool known = ProcessFrameContexts().Find(frameId).has_value();
    // The old document's context goes before the new one gets its objects.
    std::optional<FrameContext> old = ProcessFrameContexts().Replace(entry);
    // The same context announced again is no new document.
    const bool newDocument = !known || old.has_value();
    if (old) ReleaseContext(*old);
    if (!known) {
      // Frame ids fit a pointer on the 64-bit systems the engine runs on.
      static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t));
      // Registered only the first time a frame is seen, so OnFrameGone fires once per frame.
      g_object_weak_ref(G_OBJECT(frame), OnFrameGone,
                        reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(frameId)));
    }

    // Runs on every call, whether or not a new document starts.
    WrapWindowOpen(context.get(), browserId);
    // A null URI is passed on as empty text in each use below.
    const char* uri = webkit_frame_get_uri(frame);
    // Read before any script of the new document runs, so the page cannot fake it.
    const std::string origin = DocumentOriginText(context.get());
    // Example: a frame's first call (known false), or a call whose Replace returned an old entry,
    // attaches the load and silent-frame watchers and the history watcher. A repeat call for a
    // known frame with no old entry skips them, but still reaches OnContextCreated.
    if (newDocument) {
      WatchFrameLoad(context.get(), page, frameId, uri != nullptr ? uri : "", origin,
                     entry.mainFrame);
      WatchSilentFrames(context.get(), page);
      if (entry.mainFrame) TellMainHistoryCalls(context.get(), page);
      // Judged as the host judges it, by the origin: an opaque one is nobody's, and no
      // document at the reserved address of white-listed reads is the application's.
      if (!CurrentProcessApp().trustedOrigins().Trusts(origin) ||
          IsCrossOriginRouteAddress(uri != nullptr ? uri : "")) {
        // Only an origin the application does not trust, or a document at the reserved route
        // address, has its clipboard scripts refused.
        RefuseClipboardScripts(context.get());
      }
      // Every new document gets the read routing, trusted or not; RouteScriptReads itself skips an
      // origin that does not parse.
      RouteScriptReads(context.get(), origin);
    }
    entry.trusted = CurrentProcessApp().OnContextCreated(uri != nullptr ? uri : "", origin, page,
                                                          frame, context.get(), browserId,
                                                          frameId, entry.mainFrame);
    // The table received the entry before the verdict existed, so the verdict is recorded there. A
    // later ReleaseContext reads it from that table.
    ProcessFrameContexts().MarkTrusted(frameId, entry.trusted);
  });
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  GuardCallback("OnPageCreated", [&] {
    const int id = static_cast<int>(webkit_web_page_get_id(page));
    // The page's shared state is opened before its identity is read and before its message handler
    // is connected.
    OpenSharedState(id);
    CurrentProcessApp().OnBrowserCreated(id, ReadBrowserIdentity(id));
    g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
    // The page is being finalised when OnPageGone runs, so its id travels as the reference's data.
    g_object_weak_ref(G_OBJECT(page), OnPageGone, GINT_TO_POINTER(id));
  });
}

}  // namespace

// Marks the process as a renderer even when the list is refused. A list that is no array, or is
// shorter than kAppInfoListSize, leaves every setting as it was.
void ApplyAppInfoList(const Json::Value& list) {
  WebProcess().in_renderer = true;
  if (!list.isArray() || list.size() < kAppInfoListSize) return;
  ProcessSettings().app_name = TextAt(list, kAppInfoListAppName);
  ProcessSettings().app_folder = NormalizeUtf8(TextAt(list, kAppInfoListAppFolder));
  ProcessSettings().exe_folder = NormalizeUtf8(TextAt(list, kAppInfoListExeFolder));
  ProcessSettings().app_id = TextAt(list, kAppInfoListAppId);
  ProcessSettings().launch_params = NormalizeUtf8(TextAt(list, kAppInfoListLaunchParams));
  // The host's own choice: its folder, or the per-user one when that is not writable.
  ProcessSettings().logs.host_log_path = DefaultHostLogPath(ProcessSettings().exe_folder);
  // The shared-memory, mutex and semaphore names all come from the application id; example: app id
  // "abc" gives "shareMemory_abc" and "Semaphore_abc".
  ProcessSettings().share_memory_name = "shareMemory_" + ProcessSettings().app_id;
  ProcessSettings().share_memory_temp_name = "shareMemoryTemp_" + ProcessSettings().app_id;
  ProcessSettings().share_mm_mutex_name = "shareMmMutex_" + ProcessSettings().app_id;
  ProcessSettings().share_mm_mutex_temp_name = "shareMmMutexTemp_" + ProcessSettings().app_id;
  ProcessSettings().semaphore_name = "Semaphore_" + ProcessSettings().app_id;
  // Dev mode is on only for a real boolean true; a scale factor that is no number falls back to
  // 1.0.
  ProcessSettings().dev_mode = list[kAppInfoListDevMode].isBool() && list[kAppInfoListDevMode].asBool();
  ProcessSettings().program_file_name = TextAt(list, kAppInfoListProgramFileName);
  ProcessSettings().dll_folder = NormalizeUtf8(TextAt(list, kAppInfoListDllFolder));
  ProcessSettings().scale_factor = list[kAppInfoListScaleFactor].isNumeric()
                      ? list[kAppInfoListScaleFactor].asDouble()
                      : 1.0;
}

namespace {

Json::Value& LastExtensionData() {
  static Json::Value data(Json::objectValue);
  return data;
}

std::vector<ExtensionDataReader>& ExtensionDataReaders() {
  static std::vector<ExtensionDataReader> readers;
  return readers;
}

}  // namespace

// Takes either a bare list or an object. For a bare list, the trusted origins are empty, IE views
// are off, the route mark and instance id stay unchanged, and an empty object is kept.
void ApplyExtensionData(const Json::Value& data) {
  // The application values alone (a list), or with the origins the application trusts.
  const Json::Value& list = data.isObject() ? data[kExtensionDataAppInfo] : data;
  ApplyAppInfoList(list);
  std::vector<std::string> listed;
  if (data.isObject() && data[kExtensionDataTrustedOrigins].isArray()) {
    // Entries of the trusted-origins array that are not strings are skipped.
    for (const Json::Value& origin : data[kExtensionDataTrustedOrigins]) {
      if (origin.isString()) listed.push_back(origin.asString());
    }
  }
  CurrentProcessApp().SetTrustedOrigins(TrustedOrigins(ProcessSettings().app_id, listed));
  CurrentProcessApp().SetServesIeViews(data.isObject() && data[kExtensionDataIeView].isBool() &&
                                       data[kExtensionDataIeView].asBool());
  if (data.isObject() && data[kExtensionDataRouteMark].isString()) {
    CrossOriginRouteMark() = data[kExtensionDataRouteMark].asString();
  }
  if (data.isObject() && data[kExtensionDataInstance].isString()) {
    HostInstanceId() = data[kExtensionDataInstance].asString();
  }
  // Kept so that AddExtensionDataReader can replay it; every reader already added runs again with
  // each new data.
  LastExtensionData() = data.isObject() ? data : Json::Value(Json::objectValue);
  for (const ExtensionDataReader& reader : ExtensionDataReaders()) reader(LastExtensionData());
}

namespace {

std::vector<NewPageWatcher>& NewPageWatchers() {
  static std::vector<NewPageWatcher> watchers;
  return watchers;
}

gboolean OnNewPageHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  GuardCallback("OnNewPageHook", [&] {
    // values[0] is the emitting extension and values[1] the new page; anything else is ignored.
    if (count < 2 || !G_VALUE_HOLDS(&values[1], WEBKIT_TYPE_WEB_PAGE)) return;
    WebKitWebPage* page = WEBKIT_WEB_PAGE(g_value_get_object(&values[1]));
    for (NewPageWatcher watcher : NewPageWatchers()) watcher(page);
  });
  return TRUE;  // stay for the next page
}

}  // namespace

// A watcher equal to one already added is ignored. The emission hook is added once, with the first
// watcher, and stays for the life of the process.
void WatchEveryNewPage(NewPageWatcher watcher) {
  std::vector<NewPageWatcher>& watchers = NewPageWatchers();
  if (std::find(watchers.begin(), watchers.end(), watcher) != watchers.end()) return;
  if (watchers.empty()) {
    // The extension's own page-created handler belongs to the process's start-up; a hook on
    // the signal sees every page without touching it.
    const guint signal = g_signal_lookup("page-created", WEBKIT_TYPE_WEB_EXTENSION);
    if (signal != 0) g_signal_add_emission_hook(signal, 0, OnNewPageHook, nullptr, nullptr);
  }
  watchers.push_back(watcher);
}

// A new reader runs at once with the data kept so far, which is an empty object before any data,
// and then again on each later ApplyExtensionData.
void AddExtensionDataReader(ExtensionDataReader reader) {
  reader(LastExtensionData());
  ExtensionDataReaders().push_back(std::move(reader));
}

// Order: the data and transport are in place before the parts register, and both signals are
// connected only after registration.
void StartWebExtension(WebKitWebExtension* extension, GVariant* userData,
                       RendererPartsRegistration registerParts) {
  ExtensionSlot() = extension;
  WebProcess().in_renderer = true;
  // Data that is not a string variant is ignored. A failure while parsing or applying it is caught
  // by the guard, and start-up continues.
  if (userData != nullptr && g_variant_is_of_type(userData, G_VARIANT_TYPE_STRING)) {
    GuardCallback("StartWebExtension extension data", [&] {
      ApplyExtensionData(ParseJsonText(g_variant_get_string(userData, nullptr)));
    });
  }
  SetPeerTransport(std::make_shared<PageMessageTransport>());
  if (registerParts != nullptr) registerParts();
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}

WebKitWebExtension* CurrentWebExtension() { return ExtensionSlot(); }

// Returns null until StartWebExtension has stored the extension.
WebKitWebPage* PageOfId(int pageId) {
  WebKitWebExtension* extension = CurrentWebExtension();
  return extension != nullptr ? webkit_web_extension_get_page(extension, static_cast<guint64>(pageId)) : nullptr;
}

std::optional<BrowserIdentity> PageIdentity(int pageId) { return CurrentProcessApp().Identity(pageId); }

}  // namespace duvo3
