/*
 * Helpers shared by the end-to-end drivers: a report file appended line by line, the probe
 * messages any test page may send, and an extra hidden browser of the application.
 * ExecuteCommonProbe reads its text through ProbeText and writes through Report.
 * OpenHiddenAppBrowser uses the process's browser client, so its loads reach the same observers as
 * the host's own browsers.
 */
#include "e2e/support/driver_report.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/main_window.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/content_types.h"

namespace duvo3::e2e {

void Report(const std::string& line) {
  const char* path = std::getenv("DUVO3_E2E_REPORT");
  if (path == nullptr) return;
  // The file is opened, appended to and closed for each line, so a line is on disk as soon as
  // Report returns.
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

std::string ProbeText(const ObjectMessage& message) {
  const Json::Value& argument = message.Argument(0);
  return argument.isString() ? argument.asString() : std::string();
}

bool ExecuteCommonProbe(const ObjectMessage& message) {
  if (message.name == "ProbeReport") {
    Report(ProbeText(message));
    return true;
  }
  if (message.name == "ProbeClose") {
    // From the main loop, once the executor that got the message has returned.
    g_idle_add(
        [](gpointer) -> gboolean {
          // The browser is looked up again when the idle callback runs; if there is no application
          // browser by then, nothing happens.
          if (auto browser = AppBrowser()) browser->RequestClose();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    return true;
  }
  return false;
}

std::shared_ptr<Browser> OpenHiddenAppBrowser(const std::string& page) {
  BrowserOptions options;
  options.runHidden = true;
  auto browser = Browser::Create(options, BrowserProcess().client);
  if (!browser) return nullptr;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  gtk_widget_show(browser->widget());
  // The window is realized but never shown, so the view gets a native window while nothing appears
  // on screen.
  gtk_widget_realize(window);
  // The address is the application's scheme prefix, then the app id, a slash and the page.
  browser->LoadUrl(std::string(kAppSchemePrefix) + ProcessSettings().app_id + "/" + page);
  return browser;
}

}  // namespace duvo3::e2e
