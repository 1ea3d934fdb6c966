// Reading script values: V8ValueToJson and V8ValueHasFunction.
#include <algorithm>
#include <vector>

#include "lib/script/script_exception_scope.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// Ends a walk once the engine has reported an exception.
struct WalkStopped {};

enum class Kind { kOther, kString, kInt, kDouble, kBool, kArray, kFunction, kObject };

bool IsContainer(Kind kind) {
  return kind == Kind::kArray || kind == Kind::kFunction || kind == Kind::kObject;
}

// Reads a script value tree one call at a time, checking for an exception after each call
// that may run script, and keeps the chain of containers being visited so that a cycle or an
// excessive depth is noticed before it is followed.
class ScriptValueWalker {
 public:
  explicit ScriptValueWalker(JSCContext* context) : scope_(context) {}

 protected:
  // Marks a container as being visited for as long as it lives.
  class Visit {
   public:
    Visit(ScriptValueWalker& walker, JSCValue* value) : path_(walker.path_) { path_.push_back(value); }
    ~Visit() { path_.pop_back(); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

   private:
    std::vector<JSCValue*>& path_;
  };

  // JavaScriptCore hands out one wrapper per live script value, so a container met again
  // while it is still being visited has the same pointer.
  bool MayVisit(JSCValue* value) const {
    return path_.size() < static_cast<std::size_t>(kMaxScriptValueDepth) &&
           std::find(path_.begin(), path_.end(), value) == path_.end();
  }

  Kind KindOf(JSCValue* value) {
    if (!value) return Kind::kOther;
    if (jsc_value_is_string(value)) return Kind::kString;
    if (jsc_value_is_number(value)) return IsScriptInt32(value) ? Kind::kInt : Kind::kDouble;
    if (jsc_value_is_boolean(value)) return Kind::kBool;
    if (jsc_value_is_array(value)) return Kind::kArray;
    if (jsc_value_is_function(value)) return Kind::kFunction;
    if (jsc_value_is_object(value)) {
      // A date is a kind of its own for the host, neither an object nor a scalar.
      bool date = IsScriptDate(value);
      Check();
      return date ? Kind::kOther : Kind::kObject;
    }
    return Kind::kOther;  // undefined, null, symbols, big integers
  }

  guint LengthOf(JSCValue* array) {
    GRef<JSCValue> length(jsc_value_object_get_property(array, "length"));
    Check();
    double count = jsc_value_to_double(length.get());
    return count > 0 && count <= G_MAXUINT ? static_cast<guint>(count) : 0;
  }

  GRef<JSCValue> ElementOf(JSCValue* array, guint index) {
    GRef<JSCValue> element(jsc_value_object_get_property_at_index(array, index));
    Check();
    return element;
  }

  std::vector<std::string> KeysOf(JSCValue* object) {
    std::vector<std::string> keys = ScriptObjectKeys(object);
    Check();
    return keys;
  }

  GRef<JSCValue> MemberOf(JSCValue* object, const std::string& key) {
    GRef<JSCValue> member = GetScriptProperty(object, key);
    Check();
    return member;
  }

  std::string TextOf(JSCValue* value) {
    std::string text = ScriptStringToUtf8(value);
    Check();
    return text;
  }

 private:
  void Check() {
    if (scope_.Failed()) {
      scope_.Take();
      throw WalkStopped{};
    }
  }

  ScriptExceptionScope scope_;
  std::vector<JSCValue*> path_;
};

// Gives an array or object that ends up with nothing in it its empty form, also when the
// conversion is cut short.
class EmptyWhenUnfilled {
 public:
  EmptyWhenUnfilled(Json::Value& out, Json::ValueType kind) : out_(out), kind_(kind) {}
  ~EmptyWhenUnfilled() {
    if (out_.isNull()) out_ = Json::Value(kind_);
  }
  EmptyWhenUnfilled(const EmptyWhenUnfilled&) = delete;
  EmptyWhenUnfilled& operator=(const EmptyWhenUnfilled&) = delete;

 private:
  Json::Value& out_;
  Json::ValueType kind_;
};

class JsonWriter : public ScriptValueWalker {
 public:
  using ScriptValueWalker::ScriptValueWalker;

  void Write(JSCValue* value, Json::Value& out) {
    Kind kind = KindOf(value);
    if (IsContainer(kind)) {
      Visit visit(*this, value);
      Write(value, kind, out);
    } else {
      Write(value, kind, out);
    }
  }

 private:
  void Write(JSCValue* value, Kind kind, Json::Value& out) {
    switch (kind) {
      case Kind::kString:
        out = TextOf(value);
        break;
      case Kind::kInt:
        out = jsc_value_to_int32(value);
        break;
      case Kind::kDouble:
        out = jsc_value_to_double(value);
        break;
      case Kind::kBool:
        out = static_cast<bool>(jsc_value_to_boolean(value));
        break;
      case Kind::kFunction:
        out = Json::Value(Json::objectValue);
        out[kCustomFunctionMember] = kCustomFunctionFlag;
        break;
      case Kind::kArray:
        WriteArray(value, out);
        break;
      case Kind::kObject:
        WriteObject(value, out);
        break;
      case Kind::kOther:
        out = Json::Value();
        break;
    }
  }

  // A container is written in place in its parent, so whatever was built before an exception
  // stays in the result.
  void WriteChild(JSCValue* child, Kind kind, Json::Value& slot) {
    Visit visit(*this, child);
    Write(child, kind, slot);
  }

  void WriteArray(JSCValue* array, Json::Value& out) {
    EmptyWhenUnfilled empty(out, Json::arrayValue);
    guint length = LengthOf(array);
    for (guint i = 0; i < length; ++i) {
      GRef<JSCValue> element = ElementOf(array, i);
      Kind kind = KindOf(element.get());
      if (kind == Kind::kOther) continue;
      if (!IsContainer(kind)) {
        Write(element.get(), kind, out.append(Json::Value()));
      } else if (MayVisit(element.get())) {
        WriteChild(element.get(), kind, out.append(Json::Value()));
      }
    }
  }

  void WriteObject(JSCValue* object, Json::Value& out) {
    EmptyWhenUnfilled empty(out, Json::objectValue);
    for (const std::string& key : KeysOf(object)) {
      GRef<JSCValue> member = MemberOf(object, key);
      Kind kind = KindOf(member.get());
      if (kind == Kind::kOther) continue;
      if (kind == Kind::kFunction) {
        out[key] = kFunctionMemberPrefix + key;
      } else if (!IsContainer(kind)) {
        Write(member.get(), kind, out[key]);
      } else if (MayVisit(member.get())) {
        WriteChild(member.get(), kind, out[key]);
      }
    }
  }
};

class FunctionFinder : public ScriptValueWalker {
 public:
  using ScriptValueWalker::ScriptValueWalker;

  bool Holds(JSCValue* value) {
    Kind kind = KindOf(value);
    if (!IsContainer(kind)) return false;
    Visit visit(*this, value);
    return Holds(value, kind);
  }

 private:
  bool Holds(JSCValue* value, Kind kind) {
    if (kind == Kind::kFunction) return true;
    if (kind == Kind::kArray) {
      guint length = LengthOf(value);
      for (guint i = 0; i < length; ++i) {
        if (ChildHolds(ElementOf(value, i).get())) return true;
      }
    } else if (kind == Kind::kObject) {
      for (const std::string& key : KeysOf(value)) {
        if (ChildHolds(MemberOf(value, key).get())) return true;
      }
    }
    return false;
  }

  bool ChildHolds(JSCValue* child) {
    Kind kind = KindOf(child);
    if (kind == Kind::kFunction) return true;
    if (!IsContainer(kind) || !MayVisit(child)) return false;
    Visit visit(*this, child);
    return Holds(child, kind);
  }
};

}  // namespace

Json::Value V8ValueToJson(JSCValue* value) noexcept {
  Json::Value result;
  if (!value) return result;
  try {
    JsonWriter writer(jsc_value_get_context(value));
    writer.Write(value, result);
  } catch (...) {
    // What was built so far stands.
  }
  return result;
}

bool V8ValueHasFunction(JSCValue* value) noexcept {
  if (!value) return false;
  try {
    FunctionFinder finder(jsc_value_get_context(value));
    return finder.Holds(value);
  } catch (...) {
    return false;
  }
}

}  // namespace duvo3
