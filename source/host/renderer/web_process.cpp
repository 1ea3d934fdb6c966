/*
 * Keeps the process's single context slot in a function-local static that WebProcess and
 * InstallWebProcess both use.
 */
#include "host/renderer/web_process.h"

namespace duvo3 {

namespace {

InstalledRecord<WebProcessContext>& Slot() {
  static InstalledRecord<WebProcessContext> slot;
  return slot;
}

}  // namespace

WebProcessContext& WebProcess() { return Slot().Get(); }

void InstallWebProcess(WebProcessContext* context) { Slot().Install(context); }

}  // namespace duvo3
