#include "host/common/app_settings.h"

namespace duvo3 {

namespace {

InstalledRecord<AppSettings>& Slot() {
  static InstalledRecord<AppSettings> slot;
  return slot;
}

// The application log's path when no start-up step set one: the application folder's
// "<name>.log", read when the first record is written.
void PointLogsAt(AppSettings& settings) {
  settings.logs.app_log_fallback = [&settings] {
    return settings.app_folder + settings.app_name + ".log";
  };
  UseLogTargets(&settings.logs);
}

}  // namespace

AppSettings& ProcessSettings() {
  if (!Slot().installed()) InstallSettings(nullptr);
  return Slot().Get();
}

void InstallSettings(AppSettings* settings) {
  Slot().Install(settings);
  PointLogsAt(Slot().Get());
}

}  // namespace duvo3
