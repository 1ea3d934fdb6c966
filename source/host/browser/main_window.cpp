#include "host/browser/main_window.h"

#include <gtk/gtk.h>

#include "engine/browser.h"
#include "host/browser/app_events.h"
#include "host/browser/browser_client.h"
#include "host/browser/shutdown.h"
#include "host/common/browser_identity.h"
#include "host/common/shared_state.h"
#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "host/startup/copy_data.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/callback_guard.h"
#include "lib/base/content_types.h"
#include "lib/base/text.h"
#include "platform/copydata/copy_data_receiver.h"

namespace duvo3 {

namespace {

inline constexpr int kMainWindowSize = 100;

std::weak_ptr<Browser>& AppBrowserSlot() {
  return BrowserProcess().app_browser;
}

MainWindowCopyDataHandler& CopyDataHandlerSlot() {
  return BrowserProcess().copy_data_handler;
}

constexpr char kReceiverKey[] = "duvo3-copy-data-receiver";

void DeliverCopyData(std::uint32_t dwData, const std::string& data) {
  if (CopyDataHandlerSlot()) CopyDataHandlerSlot()(dwData, data);
}

// The receiver needs the window's X window, so it lives from realize to unrealize.
void StartReceiving(GtkWidget* window, gpointer) {
  g_object_set_data_full(G_OBJECT(window), kReceiverKey, new CopyDataReceiver(window, &DeliverCopyData),
                         [](gpointer receiver) { delete static_cast<CopyDataReceiver*>(receiver); });
}

void StopReceiving(GtkWidget* window, gpointer) { g_object_set_data(G_OBJECT(window), kReceiverKey, nullptr); }

std::unique_ptr<CopyDataReceiver>& ReceiverSlot() {
  return BrowserProcess().copy_data_receiver;
}

// A close request for the hidden main window (a window manager's or another program's) is the
// application's "OnWindowClosing": with a listener the script decides, without one the
// application ends. The window itself is never destroyed here.
gboolean OnMainWindowDeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
  GuardCallback("OnMainWindowDeleteEvent", [] {
    if (std::shared_ptr<Browser> browser = AppBrowser()) AppEvents().OnWindowClosing(browser);
  });
  return TRUE;
}

GtkWidget* MakeHiddenMainWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // A second start finds the running instance by this class and the application id.
  SetWindowClassName(GTK_WINDOW(window), kHostWindowClass);
  gtk_window_set_title(GTK_WINDOW(window), ProcessSettings().app_id.c_str());
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), kMainWindowSize, kMainWindowSize);
  // The icon belongs to the window class: every window the application opens later (its own
  // windows, tab windows, popups) shows it, not only this hidden one.
  if (!BrowserProcess().app_info.icon.empty()) {
    gtk_window_set_default_icon_from_file(BrowserProcess().app_info.icon.c_str(), nullptr);
  }
  g_signal_connect(window, "delete-event", G_CALLBACK(OnMainWindowDeleteEvent), nullptr);
  // The window is realized (it exists for other programs) but never mapped.
  ReceiverSlot() = std::make_unique<CopyDataReceiver>(window, &DeliverCopyData);
  return window;
}

}  // namespace

Json::Value MakeAppRecord(int browserId) {
  const AppInfo& info = BrowserProcess().app_info;
  Json::Value record(Json::objectValue);
  record["name"] = info.name;
  record["browserId"] = browserId;
  record["type"] = 0;
  record["version"] = info.version;
  record["path"] = info.path;
  record["url"] = info.url;
  record["id"] = info.id;
  record["logdir"] = info.logdir;
  record["logsizelimit"] = static_cast<Json::Int64>(info.logsizelimit);
  record["description"] = info.description;
  record["icon"] = info.icon;
  record["manifest_version"] = info.manifest_version;
  record["isDevMode"] = info.isDevMode;
  record["repeatrundisabled"] = info.repeatrundisabled;
  record["isDetectIeFileDownload"] = false;
  record["proxy_server"] = BrowserProcess().proxy_server;
  record["cache_path"] = NormalizeUtf8(BrowserProcess().cache_path);
  record["showDownloadDlg"] = info.showDownloadDlg;
  record["defaultDownloadPath"] = info.defaultDownloadPath;
  record["silentDownload"] = info.silentDownload;
  return record;
}

bool CreateMainWindow() {
  LoadContentTypes(ProcessSettings().exe_folder, ProcessSettings().content_types);
  GtkWidget* window = MakeHiddenMainWindow();
  BrowserProcess().main_window = window;

  NormalizePageUrl(BrowserProcess().app_info.url, ProcessSettings().app_id);
  std::shared_ptr<BrowserClient> client = BrowserClient::Create();

  BrowserOptions options;
  options.runHidden = true;
  options.developerExtras = ProcessSettings().dev_mode;
  std::shared_ptr<Browser> browser = Browser::Create(options, client);
  if (!browser) return false;
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  gtk_widget_show(browser->widget());
  AppBrowserSlot() = browser;

  AddBrowserEntry(browser->id(), kBrowserTypeApp, BrowserProcess().app_info.name, "");
  // The record replaces whatever an earlier run of the application left in the store.
  if (!OpenSharedState(browser->id())) EndForRefusedSharedState();
  RegistryPut(kObjectKindApp, MakeAppRecord(browser->id()));
  // The web process learns who this browser is from the record before the page loads.
  RecordBrowserIdentity(
      BrowserIdentity{browser->id(), kBrowserTypeApp, BrowserProcess().app_info.name, ""});
  browser->LoadUrl(BrowserProcess().app_info.url);
  return true;
}

std::shared_ptr<Browser> AppBrowser() {
  std::shared_ptr<Browser> browser = AppBrowserSlot().lock();
  return browser && !browser->closed() ? browser : nullptr;
}

void ReceiveCopyDataLikeMainWindow(GtkWidget* window) {
  if (gtk_widget_get_realized(window)) StartReceiving(window, nullptr);
  g_signal_connect(window, "realize", G_CALLBACK(StartReceiving), nullptr);
  g_signal_connect(window, "unrealize", G_CALLBACK(StopReceiving), nullptr);
}

void SetMainWindowCopyDataHandler(MainWindowCopyDataHandler handler) {
  CopyDataHandlerSlot() = std::move(handler);
}

void DestroyMainWindow() {
  ReceiverSlot().reset();
  if (BrowserProcess().main_window != nullptr) {
    gtk_widget_destroy(BrowserProcess().main_window);
    BrowserProcess().main_window = nullptr;
  }
}

}  // namespace duvo3
