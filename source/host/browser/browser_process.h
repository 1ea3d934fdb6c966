// What only the browser process keeps: the engine's settings read at start-up, the running
// application's manifest settings, the open browsers, the browser client, the application
// scheme, the hidden main window and the url the next tab loads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/browser/browser_app_object.h"
#include "host/browser/listeners.h"
#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "lib/base/installed_record.h"
#include "platform/copydata/copy_data_receiver.h"
#include "platform/shm/instance_lease.h"

typedef struct _GtkWidget GtkWidget;

namespace duvo3 {

class Browser;
class BrowserClient;
class AppSchemeHandlerFactory;
class AppEventSender;

struct BrowserProcessContext {
  AppInfo app_info;                            // the manifest settings of the running application
  std::string cache_path;                      // root cache folder of the browser engine
  bool cache_path_named = false;               // the manifest named it ("cache_path")
  std::string proxy_server;                    // proxy server or PAC URL
  std::string proxy_user_name;
  std::string proxy_password;
  std::map<std::string, std::string> switches;  // extra browser switches
  std::string opener_win_name;                 // window brought to the front when a window closes
  std::string pending_tab_url;                 // URL that the next created browser loads
  GtkWidget* main_window = nullptr;            // the hidden main window
  std::vector<std::shared_ptr<Browser>> open_browsers;  // in creation order
  std::shared_ptr<BrowserClient> client;
  std::shared_ptr<AppSchemeHandlerFactory> scheme_factory;
  std::vector<BrowserEntry> browser_list;      // who each browser is, as the host records it
  ListenerTable listeners;                     // who listens to which object's events
  std::shared_ptr<AppEventSender> app_events;  // the application's events, made at first use
  BrowserAppState app_object;                  // dapp's state on the browser side
  std::weak_ptr<Browser> app_browser;          // the application's first browser
  std::function<void(std::uint32_t, const std::string&)> copy_data_handler;
  std::unique_ptr<CopyDataReceiver> copy_data_receiver;  // of the main window
  std::unique_ptr<SingleInstanceLock> single_instance_lock;
  std::function<void()> object_release;        // what the shutdown releases first
};

// The browser process's context. The program's main owns it and installs it; engine
// callbacks, executors and window operations all over the process reach the client and the
// open browsers, and a reference threaded through each of them would be out of proportion, so
// they reach it through this one accessor. A program that installs none (the unit test of one
// piece) gets a context of defaults.
BrowserProcessContext& BrowserProcess();
// Makes `context` the process's context (null: back to the defaults); it must outlive its use.
void InstallBrowserProcess(BrowserProcessContext* context);

// A test's own context for one scope.
using ScopedBrowserProcess =
    ScopedRecord<BrowserProcessContext, BrowserProcess, InstallBrowserProcess>;

}  // namespace duvo3
