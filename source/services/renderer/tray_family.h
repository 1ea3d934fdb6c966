// The trays as the application's family: dapp's createTray, getTray, getAllTray and
// removeTray, and the look-up of this process's tray by name.
#pragma once

#include <memory>
#include <string>

#include "services/renderer/tray_object.h"

namespace duvo3 {

// Adds the tray family's methods to dapp.
void RegisterTrayFamily();

// This process's tray of that name; null without one or without an application object.
std::shared_ptr<TrayObject> FindTray(const std::string& trayName);

}  // namespace duvo3
