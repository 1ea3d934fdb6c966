// Making script values: JsonToJsValue, JsonToJsCustomObject and the string builders.
#include <stdexcept>
#include <string_view>

#include "lib/base/error.h"
#include "lib/script/script_exception_scope.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// Builds script values from JSON under one exception scope that lasts as long as the builder. Each
// property definition checks that scope and turns the first script exception into an Error, which
// abandons the rest of the build. Every function made by Custom shares the one handler.
class ScriptBuilder {
 public:
  explicit ScriptBuilder(JSCContext* context, std::shared_ptr<ScriptFunctionHandler> handler = {})
      : context_(context), scope_(context), handler_(std::move(handler)) {}

  // Recurses through the value: arrays element by element, objects member by member, and anything
  // else as a scalar, with JSON null becoming script null.
  GRef<JSCValue> Plain(const Json::Value& json) {
    if (json.isArray()) return Array(json);
    if (!json.isObject()) return Scalar(json);
    GRef<JSCValue> object = NewObject();
    for (auto it = json.begin(); it != json.end(); ++it) {
      Define(object.get(), it.name(), Plain(*it).get());
    }
    return object;
  }

  // `name` is the dotted member path that names the functions made inside. An object whose
  // function member is a string becomes a single function in place of an object. Arrays are built
  // the plain way, so no functions are made inside them.
  GRef<JSCValue> Custom(const Json::Value& json, std::string name) {
    if (json.isArray()) return Array(json);
    if (!json.isObject()) return Scalar(json);
    // Only a top-level call can arrive with an empty name, since nested calls always pass
    // "name.key".
    if (name.empty()) {
      const Json::Value& own_name = json[kCustomObjectNameMember];
      if (!own_name.isNull()) name = own_name.asString();
    }
    const Json::Value& flag = json[kCustomFunctionMember];
    if (flag.isString()) return Function(name);

    GRef<JSCValue> object = NewObject();
    for (auto it = json.begin(); it != json.end(); ++it) {
      const std::string key = it.name();
      const Json::Value& member = *it;
      if (member.isString()) {
        // The name member only supplies the path and is left out of the built object.
        if (key == kCustomObjectNameMember) continue;
        // Example: in an object named "obj", a member "run" holding a prefixed string becomes the
        // function "obj.run".
        if (std::string_view(member.asString()).starts_with(kFunctionMemberPrefix)) {
          // Named after the member, not after the text behind the prefix: the handler
          // follows the member path of the object its owner shared.
          Define(object.get(), key, Function(name + "." + key).get());
        } else {
          Define(object.get(), key, Scalar(member).get());
        }
      } else if (member.isNull() || member.isObject() || member.isArray()) {
        Define(object.get(), key, Custom(member, name + "." + key).get());
      } else {
        Define(object.get(), key, Scalar(member).get());
      }
    }
    return object;
  }

  GRef<JSCValue> Strings(const std::vector<std::string>& items) {
    GRef<JSCValue> array = NewArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Arrays are filled by defining the properties "0", "1" and so on.
      Define(array.get(), std::to_string(i), NewScriptString(context_, items[i]).get());
    }
    return array;
  }

  GRef<JSCValue> ReadOnlyStrings(const std::map<std::string, std::string>& entries) {
    GRef<JSCValue> object = NewObject();
    for (const auto& [key, text] : entries) {
      // The std::map gives the keys in sorted order, and each one is read-only to the script.
      Define(object.get(), key, NewScriptString(context_, text).get(), kReadOnlyProperty);
    }
    return object;
  }

 private:
  // Script numbers are doubles, so integers beyond 2^53 lose precision: 2^53 + 1 arrives as 2^53.
  GRef<JSCValue> Scalar(const Json::Value& json) {
    switch (json.type()) {
      case Json::intValue:
        // Integers beyond 32 bits are numbers like any other; leaving them out would lose data.
        return Number(static_cast<double>(json.asLargestInt()));
      case Json::uintValue:
        return Number(static_cast<double>(json.asLargestUInt()));
      case Json::realValue:
        return Number(json.asDouble());
      case Json::stringValue:
        return NewScriptString(context_, json.asString());
      case Json::booleanValue:
        return GRef<JSCValue>(jsc_value_new_boolean(context_, json.asBool()));
      // Null and any other type give script null.
      default:
        return GRef<JSCValue>(jsc_value_new_null(context_));
    }
  }

  GRef<JSCValue> Array(const Json::Value& json) {
    GRef<JSCValue> array = NewArray();
    for (Json::ArrayIndex i = 0; i < json.size(); ++i) {
      Define(array.get(), std::to_string(i), Plain(json[i]).get());
    }
    return array;
  }

  GRef<JSCValue> Number(double number) { return GRef<JSCValue>(jsc_value_new_number(context_, number)); }
  GRef<JSCValue> NewObject() { return GRef<JSCValue>(jsc_value_new_object(context_, nullptr, nullptr)); }
  GRef<JSCValue> NewArray() { return GRef<JSCValue>(jsc_value_new_array(context_, G_TYPE_NONE)); }
  GRef<JSCValue> Function(const std::string& name) { return NewScriptFunction(context_, name, handler_); }

  void Define(JSCValue* object, std::string_view name, JSCValue* value,
              JSCValuePropertyFlags flags = kPlainProperty) {
    // Checked after each definition, so the first failure stops the build; the partly built object
    // is released as its GRef goes out of scope.
    DefineScriptProperty(object, name, value, flags);
    if (scope_.Failed()) throw Error(scope_.TakeMessage());
  }

  JSCContext* context_;
  ScriptExceptionScope scope_;
  std::shared_ptr<ScriptFunctionHandler> handler_;
};

}  // namespace

GRef<JSCValue> JsonToJsValue(JSCContext* context, const Json::Value& json) {
  // Each public builder uses a fresh ScriptBuilder, so each call has its own exception scope and
  // handler.
  return ScriptBuilder(context).Plain(json);
}

GRef<JSCValue> JsonToJsCustomObject(JSCContext* context, const Json::Value& json,
                                    std::shared_ptr<ScriptFunctionHandler> handler, std::string name) {
  return ScriptBuilder(context, std::move(handler)).Custom(json, std::move(name));
}

GRef<JSCValue> StringMapToJsObject(JSCContext* context, const std::map<std::string, std::string>& entries) {
  return ScriptBuilder(context).ReadOnlyStrings(entries);
}

GRef<JSCValue> StringListToJsArray(JSCContext* context, const std::vector<std::string>& items) {
  return ScriptBuilder(context).Strings(items);
}

}  // namespace duvo3
