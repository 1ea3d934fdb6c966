#include "host/renderer/events/app_event_dispatcher.h"

#include <exception>

#include "host/common/peer_messaging.h"
#include "host/renderer/api/app_object.h"
#include "lib/base/app_values.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/script/script_exception_scope.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

inline constexpr std::size_t kCallbackPrefixLength = 9;  // "Callback_"

class EventItems {
 public:
  EventItems(JSCContext* context, const ObjectMessage& message)
      : context_(context), items_(message.arguments) {}

  // A text item; anything else reads as the empty text.
  GRef<JSCValue> Text(Json::ArrayIndex index) const {
    return NewScriptString(context_, TextAt(index));
  }
  GRef<JSCValue> Int(Json::ArrayIndex index) const {
    const Json::Value& item = At(index);
    return Number(item.isInt() ? item.asInt() : 0);
  }
  GRef<JSCValue> Bool(Json::ArrayIndex index) const {
    const Json::Value& item = At(index);
    return GRef<JSCValue>(jsc_value_new_boolean(context_, item.isBool() && item.asBool()));
  }
  // The text read as JSON: an object or array when it begins with "{" or "[", else the text.
  GRef<JSCValue> Parsed(Json::ArrayIndex index) const {
    return JsonToV8Value(context_, ParseJsonText(TextAt(index)));
  }
  GRef<JSCValue> Number(int value) const {
    return GRef<JSCValue>(jsc_value_new_number(context_, value));
  }
  std::string TextAt(Json::ArrayIndex index) const {
    const Json::Value& item = At(index);
    return item.isString() ? item.asString() : std::string();
  }

 private:
  const Json::Value& At(Json::ArrayIndex index) const {
    static const Json::Value kNull;
    return items_.isArray() && index < items_.size() ? items_[index] : kNull;
  }

  JSCContext* context_;
  const Json::Value& items_;
};

using Arguments = std::vector<GRef<JSCValue>>;

void LogFailure(const AppEventEnvironment& environment, const std::string& where,
                const std::string& text) {
  if (environment.logError) environment.logError(kCallbackErrorPrefix + where + ": " + text);
}

}  // namespace

std::optional<std::vector<GRef<JSCValue>>> AppEventArguments(JSCContext* context,
                                                             const std::string& event,
                                                             const ObjectMessage& message,
                                                             int browserId) {
  const EventItems items(context, message);
  if (event == "OnWindowClosing" || event == "OnBeforeClose" || event == "OnClose") {
    return Arguments{};
  }
  if (event == "OnLoadEnd") {
    return Arguments{items.Bool(2), items.Text(3), items.Number(browserId), items.Int(4)};
  }
  if (event == "OnLoadError") {
    return Arguments{items.Number(browserId), items.Bool(2), items.Int(3), items.Text(4)};
  }
  if (event == "OnFaviconUrlChange" || event == "OnAddressChange" || event == "OnStatusMessage" ||
      event == "OnTitleChange") {
    return Arguments{items.Text(2)};
  }
  if (event == "OnGetDownload") {
    return Arguments{items.Text(2), items.Text(3), items.Text(4), items.Int(5),
                     items.Text(6), items.Text(7), items.Text(8), items.Text(9)};
  }
  if (event == "OnDownloadUpdated" || event == "OnProcessMessage") {
    return Arguments{items.Parsed(2)};
  }
  if (event == kGetIEDownloadEvent) {
    return Arguments{items.Text(4), items.Text(5), items.Text(6),
                     items.Text(7), items.Text(8), items.Text(9)};
  }
  return std::nullopt;
}

bool DispatchAppCallback(int browserId, const ObjectMessage& message,
                         const AppEventEnvironment& environment) {
  const std::string& name = message.name;
  if (name.size() < kCallbackPrefixLength || name.compare(0, kCallbackPrefixLength, kCallbackPrefix) != 0) {
    return false;
  }
  try {
    const std::string event = name.substr(kCallbackPrefixLength);
    if (environment.listeners == nullptr || environment.listeners->Empty()) return false;
    GRef<JSCValue> listener = environment.listeners->Find({environment.appName, event});
    if (!listener || !jsc_value_is_function(listener.get())) return false;
    // The listener's own context: it is alive while the map holds the function, and it is one
    // that was given the application object, which a page navigated to since may not be.
    GRef<JSCContext> context = GRef<JSCContext>::Retain(jsc_value_get_context(listener.get()));
    ScriptExceptionScope scope(context.get());
    std::optional<Arguments> values = AppEventArguments(context.get(), event, message, browserId);
    if (!values) return false;
    Arguments arguments;
    GRef<JSCValue> app = environment.makeAppObject ? environment.makeAppObject(context.get())
                                                   : GRef<JSCValue>();
    arguments.push_back(app ? app : GRef<JSCValue>(jsc_value_new_undefined(context.get())));
    for (auto& value : *values) arguments.push_back(std::move(value));
    std::vector<JSCValue*> raw;
    for (const auto& argument : arguments) raw.push_back(argument.get());
    GRef<JSCValue> result(jsc_value_function_callv(listener.get(), static_cast<guint>(raw.size()),
                                                   raw.data()));
    if (scope.Failed()) {
      LogFailure(environment, name, scope.TakeMessage());
      return true;
    }
    if (event == kGetIEDownloadEvent && result && jsc_value_is_boolean(result.get()) &&
        !jsc_value_to_boolean(result.get()) && environment.sendToHost) {
      const EventItems items(context.get(), message);
      ObjectMessage answer = ObjectMessage::ForIePage(ContinueMessageName(event), false,
                                                      items.TextAt(2), items.TextAt(3));
      answer.Add(items.TextAt(4));
      environment.sendToHost(browserId, answer);
    }
    return true;
  } catch (const std::exception& error) {
    LogFailure(environment, name, error.what());
  } catch (const char* text) {
    LogFailure(environment, name, text != nullptr ? text : "");
  } catch (...) {
    LogFailure(environment, name, "Error!");
  }
  return false;
}

AppEventEnvironment ProcessAppEventEnvironment() {
  AppEventEnvironment environment;
  environment.listeners = &ScriptListeners();
  environment.appName = AppName();
  environment.makeAppObject = [](JSCContext* context) {
    AppObject* app = AppObjectInstance();
    return app != nullptr ? app->MakeAppV8Object(context) : GRef<JSCValue>();
  };
  environment.sendToHost = [](int browserId, const ObjectMessage& message) {
    PostToPeerProcess(PeerProcess::kBrowser, browserId, 0, message);
  };
  environment.logError = [](const std::string& text) { WriteHostLog(text, true); };
  return environment;
}

}  // namespace duvo3
