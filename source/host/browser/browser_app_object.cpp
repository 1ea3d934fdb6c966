#include "host/browser/browser_app_object.h"

namespace duvo3 {

BrowserAppState& BrowserAppObject() {
  static BrowserAppState state;
  return state;
}

}  // namespace duvo3
