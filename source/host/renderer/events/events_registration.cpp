// Linked whole into the web extension: the dispatcher of messages of kind "app" (the
// application's events, calls of the functions of objects this process shares, and its extra
// request headers), and the console forwarding and request
// headers of every page of the process.
#include "host/common/protocol/app_protocol.h"
#include "host/renderer/api/app_header_map.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/custom_function_call.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "host/renderer/events/console_forwarder.h"
#include "host/renderer/renderer_router.h"

namespace duvo3 {

namespace {


void AppEventDispatcher(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  if (message.name == kSetHeaderMapMessage) {
    if (AppObject* app = AppObjectInstance()) ApplyHeaderMapMessage(*app, message);
    return;
  }
  if (message.name == kCallCustomFuncMessage) {
    if (AppObject* app = AppObjectInstance()) {
      DispatchCustomFunctionCall(app->state()->customObjects(), app->customFunctionHandler(),
                                 browserId, message);
    }
    return;
  }
  DispatchAppCallback(browserId, message, ProcessAppEventEnvironment());
}

const RendererDispatcherRegistration kAppEvents(kObjectKindApp, &AppEventDispatcher);

struct PageWatch {
  PageWatch() { WatchNewPages(); }
};
const PageWatch kPageWatch;

}  // namespace

}  // namespace duvo3
