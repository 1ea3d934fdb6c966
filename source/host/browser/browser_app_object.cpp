/*
 * Hands out the application state kept in the browser process's app_object member.
 */
#include "host/browser/browser_app_object.h"

#include "host/browser/browser_process.h"

namespace duvo3 {

BrowserAppState& BrowserAppObject() {
  return BrowserProcess().app_object;
}

}  // namespace duvo3
