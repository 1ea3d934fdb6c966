#include "e2e/support/driver_report.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>

#include "engine/browser.h"
#include "host/browser/main_window.h"

namespace duvo3::e2e {

void Report(const std::string& line) {
  const char* path = std::getenv("DUVO3_E2E_REPORT");
  if (path == nullptr) return;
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
          if (auto browser = AppBrowser()) browser->RequestClose();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    return true;
  }
  return false;
}

}  // namespace duvo3::e2e
