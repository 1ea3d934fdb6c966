#include "host/renderer/api/script_object.h"

#include "lib/base/callback_guard.h"
#include "lib/script/script_value.h"

namespace duvo3 {

ScriptCallResult RunGuarded(const std::function<ScriptCallResult()>& work, const std::string& otherText) {
  try {
    return work();
  } catch (const ScriptError& error) {
    return ScriptCallResult::Throw(error.text());
  } catch (...) {
    return ScriptCallResult::Throw(otherText.empty() ? std::string(kFunctionCallError) : otherText);
  }
}

namespace script_object_detail {

namespace {

// Accessor callbacks of a plain (class-less) object get only their user data.
JSCValue* GetProperty(gpointer data) {
  JSCContext* context = jsc_context_get_current();
  return AnswerScriptCall(context, [&] { return static_cast<const ErasedProperty*>(data)->get(context); });
}

void SetProperty(JSCValue* value, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  const bool answered = GuardCallback("script property setter", [&] {
    const auto* property = static_cast<const ErasedProperty*>(data);
    // A read-only property ignores the write rather than throw, so strict-mode scripts that
    // assign to it keep running, as they would with the host's other engines.
    if (!property->set) return true;
    if (auto failure = property->set(context, value)) jsc_context_throw(context, failure->c_str());
    return true;
  }, false);
  if (!answered) jsc_context_throw(context, kFunctionCallError);
}

void FreeProperty(gpointer data) { delete static_cast<ErasedProperty*>(data); }

constexpr JSCValuePropertyFlags kAccessorFlags =
    static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE | JSC_VALUE_PROPERTY_ENUMERABLE);

}  // namespace

GRef<JSCValue> Build(JSCContext* context, std::vector<ErasedProperty> properties,
                     const std::vector<std::string>& methodNames,
                     const std::shared_ptr<ScriptFunctionHandler>& handler, bool readOnlyMethods) {
  GRef<JSCValue> object(jsc_value_new_object(context, nullptr, nullptr));
  for (ErasedProperty& property : properties) {
    auto* data = new ErasedProperty(std::move(property));
    jsc_value_object_define_property_accessor(object.get(), data->name.c_str(), kAccessorFlags,
                                              JSC_TYPE_VALUE, G_CALLBACK(GetProperty),
                                              G_CALLBACK(SetProperty), data, FreeProperty);
  }
  for (const std::string& name : methodNames) {
    GRef<JSCValue> function = NewScriptFunction(context, name, handler);
    DefineScriptProperty(object.get(), name, function.get(),
                         readOnlyMethods ? kReadOnlyProperty : kPlainProperty);
  }
  return object;
}

}  // namespace script_object_detail

}  // namespace duvo3
