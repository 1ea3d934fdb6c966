/*
 * Keeps the installed context in one function-local static slot, so BrowserProcess and
 * InstallBrowserProcess always read and replace the same record.
 */
#include "host/browser/browser_process.h"

namespace duvo3 {

namespace {

InstalledRecord<BrowserProcessContext>& Slot() {
  static InstalledRecord<BrowserProcessContext> slot;
  return slot;
}

}  // namespace

BrowserProcessContext& BrowserProcess() { return Slot().Get(); }

void InstallBrowserProcess(BrowserProcessContext* context) { Slot().Install(context); }

}  // namespace duvo3
