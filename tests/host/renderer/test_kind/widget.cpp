#include "widget.h"

#include "host/browser/event_sender.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "host/renderer/renderer_router.h"

namespace duvo3::testing {

namespace {

using A = ArgType;

ScriptCallResult Size(Widget& widget, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_number(context, widget.size())));
}

// The browser process grows the widget and tells its listener.
void Grow(Widget&, CallFrame& frame) {
  frame.Add(jsc_value_to_int32(frame.Argument(0)));
  frame.send = true;
  frame.ReturnBool(true);
}

ObjectMap<Widget>& Widgets(AppObject& app) { return app.Objects<Widget>(); }

std::shared_ptr<Widget> MakeWidget(AppObject& app, const std::string& name, const FamilyCall& call) {
  return std::make_shared<Widget>(app.applicationBrowserId(), name, jsc_value_to_int32(call.frame.Argument(1)));
}

constexpr const char* kWidgetEvents[] = {kWidgetEventGrown};

constexpr ObjectFamily<AppObject, Widget> kWidgetFamily{
    kWidgetKind, &Widgets, kWidgetAlreadyExists, ExistenceCheck::kThisProcess, kWidgetEvents, false, &MakeWidget};

const EventSchema kWidgetSchemas[] = {{kWidgetEventGrown, {EventItem::kInt}, {0}}};

void DeliverEvent(int browserId, WebKitWebPage*, const ObjectMessage& message) {
  EventEnvironment environment = ProcessAppEventEnvironment();
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    std::shared_ptr<Widget> widget = FindAppObject<Widget>(address.name);
    return widget ? widget->MakeJsObject(context) : GRef<JSCValue>();
  };
  DispatchEventCallback(browserId, message, environment, {WidgetEventSchemas()});
}

}  // namespace

const ScriptObjectKind<Widget>& Widget::ScriptKind() {
  static const ScriptObjectKind<Widget> kind = [] {
    ScriptObjectKind<Widget> made = NewServiceKind<Widget>(kWidgetWord);
    made.properties = {{"size", &Size, nullptr}};
    made.methods = {{"grow", ArgCheck::Exactly({A::kInt}), &InFrame<Widget, &Grow>}};
    return made;
  }();
  return kind;
}

std::span<const EventSchema> WidgetEventSchemas() { return kWidgetSchemas; }

std::span<const RequestSchema> Widget::Requests() {
  static const std::vector<RequestSchema> rows = {
      {kWidgetGrowMessage, ReplyRule::kNoReply, {{"by", RequestItem::kInt}}},
  };
  return rows;
}

void RegisterWidgetKind() {
  AddObjectKind(kWidgetKind, kWidgetWord);
  AddAppMethods(AppMethodPlace::kAfterClose,
                FamilyMethods<kWidgetFamily>("Widget", ArgCheck::Exactly({A::kString, A::kInt})));
  SetRendererDispatcher(kWidgetKind, {{kCallbackPrefix, true, ReplyRule::kNoReply, 0, &DeliverEvent}});
  RegisterKindEventSchemas(kWidgetKind, WidgetEventSchemas());
}

}  // namespace duvo3::testing
