/*
 * Turns host messages whose names begin with the callback prefix into calls of script listeners,
 * and registers the app kind's message handlers. DispatchEventCallback strips the prefix and finds
 * the event's schema and the listener stored for the message's object. It builds the arguments
 * (the object first when the schema asks, then the schema-decoded items, then per-event item
 * objects), calls the listener, and passes the result to AnswerHeldDecision, which may send the
 * host a continue message. The rules and the EventEnvironment (listener map, object maker, sender,
 * logger) are parameters; ProcessAppEventEnvironment builds the app's environment.
 */
#include "host/renderer/events/app_event_dispatcher.h"

#include <exception>

#include "host/common/peer_messaging.h"
#include "host/common/protocol/app_protocol.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/app_header_map.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/custom_function_call.h"
#include "host/renderer/api/frame_script.h"
#include "host/renderer/renderer_router.h"
#include "host/common/app_settings.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"
#include "host/renderer/api/memory_release.h"

namespace duvo3 {

namespace {

const Json::Value& ItemAt(const ObjectMessage& message, int index) {
  return message.Argument(static_cast<Json::ArrayIndex>(index));
}

std::string TextItem(const ObjectMessage& message, int index) {
  const Json::Value& item = ItemAt(message, index);
  // A missing or non-string item gives the empty text.
  return item.isString() ? item.asString() : std::string();
}

GRef<JSCValue> DecodeItem(JSCContext* context, EventItem type, const ObjectMessage& message, int index) {
  const Json::Value& item = ItemAt(message, index);
  switch (type) {
    case EventItem::kText:
      return NewScriptString(context, TextItem(message, index));
    case EventItem::kInt:
      // Non-int items, doubles included, become 0; a bool is true only for a true bool item.
      return GRef<JSCValue>(jsc_value_new_number(context, item.isInt() ? item.asInt() : 0));
    case EventItem::kBool:
      return GRef<JSCValue>(jsc_value_new_boolean(context, item.isBool() && item.asBool()));
    case EventItem::kJsonText:
      // An object or array when the text is one, else the text.
      return JsonToJsValue(context, ParseJsonText(TextItem(message, index)));
  }
  // Reached only for an EventItem value outside the switch's cases.
  return GRef<JSCValue>(jsc_value_new_undefined(context));
}

void LogFailure(const EventEnvironment& environment, const std::string& where, const std::string& text) {
  // Nothing is logged when the environment has no logger.
  if (environment.logError) environment.logError(CallbackFailureText(where, text));
}

// The IE page a download came through, named by the event's first two items.
std::optional<ObjectAddress> DownloadsIePage(const ObjectMessage& message) {
  // Always an address; the optional return type matches the answerTo hook of HeldDecisionRow.
  return ObjectAddress{ObjectKind::kIePage, TextItem(message, 0), TextItem(message, 1)};
}

// A listener of an IE page's download that returns false refuses it: the IE page is told so.
std::span<const HeldDecisionRow> AppDecisions() {
  // For GetIEDownload, the continue message (echoing item 2) is posted to the IE page only when
  // the listener returns exactly false; any other result, or a throw, sends nothing.
  static const std::vector<HeldDecisionRow> rows = {
      {kEventGetIEDownload, GoesOnWhen::kFalse, {2}, HostAnswerRoute::kPost, nullptr, &DownloadsIePage},
  };
  return rows;
}

// A listener that threw (a null result) lets nothing go on, but what is always answered is
// answered all the same.
bool GoesOn(GoesOnWhen rule, JSCValue* result) {
  // Decides whether the continue message is sent at all.
  switch (rule) {
    case GoesOnWhen::kFalse:
      // Example: a false result gives true; true, the text "false" or a throw (null) gives false.
      return result != nullptr && jsc_value_is_boolean(result) && !jsc_value_to_boolean(result);
    case GoesOnWhen::kNonEmptyText:
      return result != nullptr && jsc_value_is_string(result) &&
             !TakeGChar(jsc_value_to_string(result)).empty();
    case GoesOnWhen::kAlways:
      return true;
  }
  return false;
}

// Only a true boolean or the exact text "true" allows; "TRUE" or 1 does not.
bool Allows(JSCValue* result) {
  if (result == nullptr) return false;
  if (jsc_value_is_boolean(result)) return jsc_value_to_boolean(result);
  return jsc_value_is_string(result) && TakeGChar(jsc_value_to_string(result)) == "true";
}

// rfind starting at position 0 can match only at the start of the text.
bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

GRef<JSCValue> DecodeSchemaItem(JSCContext* context, const EventSchema& schema,
                                const ObjectMessage& message, int index) {
  // An index outside the schema's items gives undefined without reading the message.
  if (index < 0 || static_cast<std::size_t>(index) >= schema.items.size()) {
    return GRef<JSCValue>(jsc_value_new_undefined(context));
  }
  return DecodeItem(context, schema.items[static_cast<std::size_t>(index)], message, index);
}

// The objects the kind makes of the event's items, after the schema's arguments.
void AddItemsObjects(JSCContext* context, const EventSchema& schema, const ObjectMessage& message,
                     std::span<const ItemsObjectArgument> itemsObjects,
                     std::vector<GRef<JSCValue>>& arguments) {
  for (const ItemsObjectArgument& row : itemsObjects) {
    // Only rows for this event apply; several matching rows append several objects, in row order.
    if (schema.event != row.event) continue;
    GRef<JSCValue> object(jsc_value_new_object(context, nullptr, nullptr));
    // Members take consecutive items: firstItem 2 with members {"a","b"} reads items 2 and 3, each
    // decoded by the schema's type for that index.
    int index = row.firstItem;
    for (const char* member : row.members) {
      GRef<JSCValue> value = DecodeSchemaItem(context, schema, message, index++);
      jsc_value_object_set_property(object.get(), member, value.get());
    }
    arguments.push_back(std::move(object));
  }
}

}  // namespace

std::vector<GRef<JSCValue>> EventListenerArguments(JSCContext* context, const EventSchema& schema,
                                                   const ObjectMessage& message, int browserId) {
  std::vector<GRef<JSCValue>> arguments;
  for (int index : schema.listenerArguments) {
    // This reserved index puts the browser id in place of a message item.
    if (index == kEventBrowserIdArgument) {
      arguments.emplace_back(jsc_value_new_number(context, browserId));
    } else {
      arguments.push_back(DecodeSchemaItem(context, schema, message, index));
    }
  }
  return arguments;
}

ListenerCallOutcome CallListener(JSCValue* listener, const ListenerArgumentMaker& makeArguments,
                                 const EventEnvironment& environment, const std::string& where) {
  return CallScriptListener(listener, makeArguments, environment.logError, where);
}

void AnswerHeldDecision(std::span<const HeldDecisionRow> rows, const EventEnvironment& environment,
                        int browserId, const ObjectMessage& message, JSCValue* result) {
  // Assumes the name starts with the prefix; DispatchEventCallback calls this only after checking
  // it.
  const std::string event = message.name.substr(std::string(kCallbackPrefix).size());
  for (const HeldDecisionRow& row : rows) {
    if (event != row.event) continue;
    // On refusal, only the row's optional refusal hook runs and no continue message is sent.
    if (!GoesOn(row.goesOn, result)) {
      if (row.onRefusal != nullptr) row.onRefusal(environment, browserId, message);
      return;
    }
    const std::optional<ObjectAddress> address =
        row.answerTo != nullptr ? row.answerTo(message) : message.Address();
    if (!address || !environment.sendToHost) return;
    ObjectMessage answer = ObjectMessage::To(*address, ContinueMessageName(event), false);
    for (int item : row.echoedItems) answer.Add(message.Argument(static_cast<Json::ArrayIndex>(item)));
    // kNonEmptyText forwards the listener's text and kAlways forwards whether it allowed; kFalse
    // adds nothing beyond the echoed items.
    if (row.goesOn == GoesOnWhen::kNonEmptyText) answer.Add(TakeGChar(jsc_value_to_string(result)));
    if (row.goesOn == GoesOnWhen::kAlways) answer.Add(Allows(result));
    // The row's route picks how the answer travels; the app environment sends for kSend and posts
    // otherwise.
    environment.sendToHost(browserId, answer, row.route);
    return;
  }
}

bool DispatchEventCallback(int browserId, const ObjectMessage& message,
                           const EventEnvironment& environment, const EventKindRules& rules) {
  const std::string& name = message.name;
  if (!StartsWith(name, kCallbackPrefix)) return false;
  try {
    const std::string event = name.substr(std::string(kCallbackPrefix).size());
    const std::optional<ObjectAddress> address = message.Address();
    // Without an address, a listener map or any listener, there is nothing to call.
    if (!address || environment.listeners == nullptr || environment.listeners->Empty()) return false;
    const EventSchema* schema = FindEventSchema(rules.schemas, event);
    if (schema == nullptr) return false;
    // A page's listeners are kept with its window's name: pages of two windows may share a name.
    const std::string objectName = address->kind == ObjectKind::kApp
                                       ? environment.appName
                                       : ScriptObjectKey(address->name, address->winName);
    // The key is (kind, object name, function name), with the function name chosen from the schema
    // and the message.
    GRef<JSCValue> listener =
        environment.listeners->Find({address->kind, objectName, EventFunctionName(*schema, message)});
    // When there is no callable listener, no held decision gets an answer from here.
    if (!listener || !jsc_value_is_function(listener.get())) return false;
    ListenerCallOutcome outcome = CallListener(
        listener.get(),
        [&](JSCContext* context) {
          std::vector<GRef<JSCValue>> arguments;
          // Undefined stands in when there is no maker or it gives nothing, so the later arguments
          // keep their positions.
          if (schema->objectFirst) {
            GRef<JSCValue> object = environment.makeObject ? environment.makeObject(context, *address)
                                                           : GRef<JSCValue>();
            arguments.push_back(object ? object : GRef<JSCValue>(jsc_value_new_undefined(context)));
          }
          std::vector<GRef<JSCValue>> values = EventListenerArguments(context, *schema, message, browserId);
          AddItemsObjects(context, *schema, message, rules.itemsObjects, values);
          for (auto& value : values) arguments.push_back(std::move(value));
          return arguments;
        },
        environment, name);
    // A throw passes null: GoesOn then refuses, except under kAlways, which answers with
    // Allows(null), i.e. false.
    if (!rules.decisions.empty()) {
      AnswerHeldDecision(rules.decisions, environment, browserId, message,
                         outcome.threw ? nullptr : outcome.result.get());
    }
    // True once the listener was called, whatever it returned.
    return true;
  } catch (const std::exception& error) {
    // Any exception is logged under the message name, and the dispatch reports false.
    LogFailure(environment, name, error.what());
  } catch (...) {
    LogFailure(environment, name, "Error!");
  }
  return false;
}

bool DispatchAppCallback(int browserId, const ObjectMessage& message, const EventEnvironment& environment) {
  // App rules: the app's schemas, no item objects, and the app's held decisions.
  return DispatchEventCallback(browserId, message, environment,
                               {AppEventSchemas(), {}, AppDecisions()});
}

EventEnvironment ProcessAppEventEnvironment() {
  EventEnvironment environment;
  // A new environment is built for each callback (see the prefix handler below); the map and the
  // settings are process-wide.
  environment.listeners = &ScriptListeners();
  environment.appName = ProcessSettings().app_name;
  environment.makeObject = [](JSCContext* context, const ObjectAddress&) {
    AppObject* app = AppObjectInstance();
    // The object is made only when a listener wants it first, and is empty without an app object.
    return app != nullptr ? app->MakeJsObject(context) : GRef<JSCValue>();
  };
  environment.sendToHost = [](int browserId, const ObjectMessage& message, HostAnswerRoute route) {
    // kSend goes through SendToPeerProcess with kCallTimeout; kPost goes through
    // PostToPeerProcess.
    if (route == HostAnswerRoute::kSend) {
      SendToPeerProcess(PeerProcess::kBrowser, false, browserId, message, kCallTimeout);
    } else {
      PostToPeerProcess(PeerProcess::kBrowser, browserId, 0, message);
    }
  };
  environment.logError = [](const std::string& text) { WriteHostLog(text, true); };
  return environment;
}

void RegisterAppMessages() {
  SetRendererDispatcher(ObjectKind::kApp, {
      {kSetHeaderMapMessage, false, ReplyRule::kAnsweredNow, 0,
       [](int, WebKitWebPage*, const ObjectMessage& message) {
         // Without an app object the header map message is dropped.
         if (AppObject* app = AppObjectInstance()) ApplyHeaderMapMessage(*app, message);
       }},
      {kExecuteJavaScriptMessage, false, ReplyRule::kNoReply, 0,
       [](int browserId, WebKitWebPage*, const ObjectMessage& message) {
         RunScriptMessage(browserId, message);
       }},
      {kCallCustomFuncMessage, false, ReplyRule::kAnsweredNow, 0,
       [](int browserId, WebKitWebPage*, const ObjectMessage& message) {
         if (AppObject* app = AppObjectInstance()) {
           // Custom function calls go to the app state's custom objects and the app's handler.
           DispatchCustomFunctionCall(app->state()->customObjects(), app->customFunctionHandler(),
                                      browserId, message);
         }
       }},
      {kReleaseMemoryMessage, false, ReplyRule::kNoReply, 0,
       // The host asks once for each view: a process that shows several trims once.
       [](int, WebKitWebPage*, const ObjectMessage&) { TrimOncePerTurn(); }},
      {kCallbackPrefix, true, ReplyRule::kNoReply, 0,
       [](int browserId, WebKitWebPage*, const ObjectMessage& message) {
         DispatchAppCallback(browserId, message, ProcessAppEventEnvironment());
       }},
  });
}

}  // namespace duvo3
