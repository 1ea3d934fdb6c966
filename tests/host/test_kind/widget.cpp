/*
 * Defines a test object kind, Widget, for the script bridge: script code reads its "size" property
 * and calls "grow" with one int. Family methods named "Widget", taking a string and an int, create
 * instances through MakeWidget, which uses the int as the starting size. GrowBranch grows the
 * widget in this process, adds the new size to the frame and marks the frame for sending.
 * DeliverEvent passes callback messages to DispatchEventCallback and builds the script object from
 * the widget found by name. RegisterWidgetKind adds the family methods and the dispatcher.
 */
#include "widget.h"

#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "host/renderer/renderer_router.h"

namespace duvo3::testing {

namespace {

using A = ArgType;

// The string argument is unused; the size comes straight from the widget.
ScriptCallResult Size(Widget& widget, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_number(context, widget.size())));
}

// The widget grows here; the browser process tells its listener the new size.
void GrowBranch(Widget& widget, CallFrame& frame) {
  // ArgCheck::Exactly with one int guarantees that argument 0 exists before it is converted.
  widget.Grow(jsc_value_to_int32(frame.Argument(0)));
  frame.Add(widget.size());
  frame.send = true;
  frame.ReturnBool(true);
}

ObjectMap<Widget>& Widgets(AppObject& app) { return app.Objects<Widget>(); }

std::shared_ptr<Widget> MakeWidget(AppObject& app, const std::string& name, const FamilyCall& call) {
  // The size is the int, the second of the two arguments the "Widget" methods check.
  return std::make_shared<Widget>(app.applicationBrowserId(), name, jsc_value_to_int32(call.frame.Argument(1)));
}

constexpr const char* kWidgetEvents[] = {kWidgetEventGrown};

constexpr ObjectFamily<AppObject, Widget> kWidgetFamily{
    kWidgetKind, &Widgets, kWidgetAlreadyExists, ExistenceCheck::kThisProcess, kWidgetEvents, false, &MakeWidget};

void DeliverEvent(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  EventEnvironment environment = ProcessAppEventEnvironment();
  // When no widget has the address's name, an empty GRef is returned and no object is built.
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    std::shared_ptr<Widget> widget = FindAppObject<Widget>(address.name);
    return widget ? widget->MakeJsObject(context) : GRef<JSCValue>();
  };
  DispatchEventCallback(browserId, message, environment, {WidgetEventSchemas()});
}

}  // namespace

const ScriptObjectKind<Widget>& Widget::ScriptKind() {
  // The lambda runs once, at the first call; later calls return the same kind.
  static const ScriptObjectKind<Widget> kind = [] {
    ScriptObjectKind<Widget> made = NewServiceKind<Widget>(kWidgetWord);
    made.properties = {{"size", &Size, nullptr}};
    made.methods = {{"grow", ArgCheck::Exactly({A::kInt}), &InFrame<Widget, &GrowBranch>}};
    return made;
  }();
  return kind;
}

void RegisterWidgetKind() {
  AddAppMethods(AppMethodPlace::kAfterClose,
                FamilyMethods<kWidgetFamily>("Widget", ArgCheck::Exactly({A::kString, A::kInt})));
  // Messages with kCallbackPrefix are routed to DeliverEvent, and no reply is sent.
  SetRendererDispatcher(kWidgetKind, {{kCallbackPrefix, true, ReplyRule::kNoReply, 0, &DeliverEvent}});
}

}  // namespace duvo3::testing
