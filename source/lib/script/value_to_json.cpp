// Reading script values: JsValueToJson and JsValueHasFunction.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/script/script_exception_scope.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// Ends a walk at a failure the walker has recorded.
struct WalkStopped {};

enum class Kind { kOther, kString, kInt, kDouble, kBool, kArray, kFunction, kObject };

bool IsContainer(Kind kind) {
  return kind == Kind::kArray || kind == Kind::kFunction || kind == Kind::kObject;
}

// The least text an array index or object member takes: its separator and one character.
// It is counted for every index and member read, written or left out, so that reading them
// is bounded by the text limit too.
constexpr std::size_t kLeastItemBytes = 2;

// What the caller asks of a walk when the value cannot be had whole.
enum class Completeness {
  kKeepWhatFits,  // a value nested too deep is left out and the walk goes on
  kWholeOrFail,   // the first failure of any kind ends the walk
};

// Reads a script value tree one call at a time, checking for an exception after each call
// that may run script, and keeps the chain of containers being visited so that a cycle or an
// excessive depth is noticed before it is followed. It also counts the text the value would
// take and stops once that passes the limit.
class ScriptValueWalker {
 public:
  ScriptValueWalker(JSCContext* context, std::size_t maxTextBytes, Completeness completeness)
      : scope_(context), maxTextBytes_(maxTextBytes), completeness_(completeness) {}

  ScriptJsonFailure failure() const { return failure_; }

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

  // Whether an item of the container being visited may be read. JavaScriptCore hands out one
  // wrapper per live script value, so a container met again while it is still being visited
  // has the same pointer: such a cycle is left out without failing. An item of any kind
  // deeper than the reader takes back is a failure.
  bool MayVisit(JSCValue* item, Kind kind) {
    if (IsContainer(kind) && std::find(path_.begin(), path_.end(), item) != path_.end()) return false;
    if (path_.size() < static_cast<std::size_t>(kMaxScriptValueDepth)) return true;
    Fail(ScriptJsonFailure::kTooDeep);
    return false;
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

  // The number of elements, each paid for at its least text before any is read.
  guint LengthOf(JSCValue* array) {
    GRef<JSCValue> length(jsc_value_object_get_property(array, "length"));
    Check();
    double count = jsc_value_to_double(length.get());
    guint items = count > 0 && count <= G_MAXUINT ? static_cast<guint>(count) : 0;
    // The first item has no separator.
    if (items > 0) Spend(kLeastItemBytes * items - 1);
    return items;
  }

  GRef<JSCValue> ElementOf(JSCValue* array, guint index) {
    GRef<JSCValue> element(jsc_value_object_get_property_at_index(array, index));
    Check();
    return element;
  }

  // The element at `index` when it is neither undefined nor null (a hole reads as undefined);
  // else the next such element, `index` moved to it, or null with `index` moved to the last
  // place when none is left (a walk's next step then ends it). Each read through the API costs
  // far more than the engine's own loop (a sparse array of half a million holes took most of a
  // minute read one by one), so a run of empty places is read by the engine in one call. Every
  // element is still read once, in order, as the walk reads each place.
  GRef<JSCValue> FilledElementAt(JSCValue* array, guint& index, guint length) {
    GRef<JSCValue> element = ElementOf(array, index);
    if (!IsEmpty(element.get())) return element;
    if (!skipEmpty_) skipEmpty_ = ContextScriptFunction(jsc_value_get_context(array), kSkipEmptyScript);
    if (!skipEmpty_) return element;
    GRef<JSCValue> found(jsc_value_function_call(skipEmpty_.get(), JSC_TYPE_VALUE, array, G_TYPE_DOUBLE,
                                                 static_cast<double>(index) + 1, G_TYPE_DOUBLE,
                                                 static_cast<double>(length), G_TYPE_NONE));
    Check();
    // [index, element] of the next filled place, or null.
    if (!found || !jsc_value_is_array(found.get())) {
      index = length - 1;
      return GRef<JSCValue>();
    }
    GRef<JSCValue> at(jsc_value_object_get_property_at_index(found.get(), 0));
    const double next = jsc_value_to_double(at.get());
    if (!(next > index && next < length)) {
      index = length - 1;
      return GRef<JSCValue>();
    }
    index = static_cast<guint>(next);
    return GRef<JSCValue>(jsc_value_object_get_property_at_index(found.get(), 1));
  }

  static bool IsEmpty(JSCValue* element) {
    return element == nullptr || jsc_value_is_undefined(element) || jsc_value_is_null(element);
  }

  // Own enumerable keys (Object.keys), each paid for at its least text before any is read;
  // KeyAt converts them one at a time, so that a walk stopped early converts no more.
  struct Keys {
    GRef<JSCValue> list;
    guint count = 0;
  };
  Keys KeysOf(JSCValue* object) {
    // A typed array has a key for every element, made as a string only when listed: one of
    // millions of elements is refused by its length before its keys are made.
    if (jsc_value_is_typed_array(object)) Afford(kLeastItemBytes * jsc_value_typed_array_get_length(object));
    Keys keys{ScriptObjectKeyArray(object)};
    Check();
    if (keys.list && jsc_value_is_array(keys.list.get())) keys.count = LengthOf(keys.list.get());
    return keys;
  }
  std::string KeyAt(const Keys& keys, guint index) { return TextOf(ElementOf(keys.list.get(), index).get()); }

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

  // Counts `bytes` more of the text; past the limit the walk fails.
  void Spend(std::size_t bytes) {
    spent_ += bytes;
    if (spent_ > maxTextBytes_) Fail(ScriptJsonFailure::kTooLarge);
  }
  // Fails as Spend would when `bytes` more could not fit, without counting them.
  void Afford(std::size_t bytes) {
    if (bytes > maxTextBytes_ - std::min(spent_, maxTextBytes_)) Fail(ScriptJsonFailure::kTooLarge);
  }
  // An item about to be written: one byte of its text was paid with the count.
  void Refund() { --spent_; }

 private:
  void Check() {
    if (scope_.Failed()) {
      scope_.Take();
      Fail(ScriptJsonFailure::kException);
    }
  }

  // Records the first failure; only a value nested too deep, when the caller keeps what fits,
  // lets the walk go on.
  void Fail(ScriptJsonFailure failure) {
    if (failure_ == ScriptJsonFailure::kNone) failure_ = failure;
    if (failure == ScriptJsonFailure::kTooDeep && completeness_ == Completeness::kKeepWhatFits) return;
    throw WalkStopped{};
  }

  // Its bounds come as arguments: the walk has read the array's length once, and a proxy's
  // "length" may answer differently each time.
  static constexpr char kSkipEmptyScript[] =
      "(function (list, from, end) {"
      " for (var i = from; i < end; ++i) { var v = list[i]; if (v !== undefined && v !== null) return [i, v]; }"
      " return null; })";

  ScriptExceptionScope scope_;
  GRef<JSCValue> skipEmpty_;
  std::vector<JSCValue*> path_;
  std::size_t maxTextBytes_;
  Completeness completeness_;
  std::size_t spent_ = 0;
  ScriptJsonFailure failure_ = ScriptJsonFailure::kNone;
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

// Length of the shortest text of a number; the writer may use more digits, never fewer.
std::size_t NumberTextBytes(double number) {
  char digits[32];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  return error == std::errc() ? static_cast<std::size_t>(end - digits) : 1;
}

constexpr std::size_t TextBytes(std::string_view text) { return text.size(); }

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
        Spend(out.asString().size() + TextBytes("\"\""));
        break;
      case Kind::kInt:
        out = jsc_value_to_int32(value);
        Spend(NumberTextBytes(out.asInt()));
        break;
      case Kind::kDouble: {
        // No JSON reader takes the infinities or NaN back; JSON.stringify writes them as null.
        const double number = jsc_value_to_double(value);
        out = std::isfinite(number) ? Json::Value(number) : Json::Value();
        Spend(std::isfinite(number) ? NumberTextBytes(number) : TextBytes("null"));
        break;
      }
      case Kind::kBool:
        out = static_cast<bool>(jsc_value_to_boolean(value));
        Spend(TextBytes(out.asBool() ? "true" : "false"));
        break;
      case Kind::kFunction:
        out = Json::Value(Json::objectValue);
        out[kCustomFunctionMember] = kCustomFunctionFlag;
        Spend(TextBytes("{\"\":\"\"}") + TextBytes(kCustomFunctionMember) + TextBytes(kCustomFunctionFlag));
        break;
      case Kind::kArray:
        Spend(TextBytes("[]"));
        WriteArray(value, out);
        break;
      case Kind::kObject:
        Spend(TextBytes("{}"));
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
      GRef<JSCValue> element = FilledElementAt(array, i, length);
      Kind kind = KindOf(element.get());
      if (kind == Kind::kOther || !MayVisit(element.get(), kind)) continue;
      Refund();
      if (IsContainer(kind)) {
        WriteChild(element.get(), kind, out.append(Json::Value()));
      } else {
        Write(element.get(), kind, out.append(Json::Value()));
      }
    }
  }

  void WriteObject(JSCValue* object, Json::Value& out) {
    EmptyWhenUnfilled empty(out, Json::objectValue);
    const Keys keys = KeysOf(object);
    for (guint i = 0; i < keys.count; ++i) {
      const std::string key = KeyAt(keys, i);
      GRef<JSCValue> member = MemberOf(object, key);
      Kind kind = KindOf(member.get());
      if (kind == Kind::kOther) continue;
      // A function member is written as a marker string.
      const bool nested = kind == Kind::kArray || kind == Kind::kObject;
      if (!MayVisit(member.get(), nested ? kind : Kind::kString)) continue;
      Refund();
      Spend(key.size() + TextBytes("\"\":"));
      if (kind == Kind::kFunction) {
        out[key] = kFunctionMemberPrefix + key;
        Spend(out[key].asString().size() + TextBytes("\"\""));
      } else if (nested) {
        WriteChild(member.get(), kind, out[key]);
      } else {
        Write(member.get(), kind, out[key]);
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
        if (ChildHolds(FilledElementAt(value, i, length).get())) return true;
      }
    } else if (kind == Kind::kObject) {
      const Keys keys = KeysOf(value);
      for (guint i = 0; i < keys.count; ++i) {
        if (ChildHolds(MemberOf(value, KeyAt(keys, i)).get())) return true;
      }
    }
    return false;
  }

  bool ChildHolds(JSCValue* child) {
    Kind kind = KindOf(child);
    if (kind == Kind::kFunction) return true;
    if (!IsContainer(kind) || !MayVisit(child, kind)) return false;
    Visit visit(*this, child);
    return Holds(child, kind);
  }
};

}  // namespace

namespace {

ScriptJsonResult Convert(JSCValue* value, std::size_t maxTextBytes, Completeness completeness) {
  ScriptJsonResult result;
  if (!value) return result;
  try {
    JsonWriter writer(jsc_value_get_context(value), maxTextBytes, completeness);
    try {
      writer.Write(value, result.json);
    } catch (const WalkStopped&) {
      // What was built so far stands; the writer knows why it stopped.
    }
    result.failure = writer.failure();
  } catch (...) {
    // Out of memory, or the engine failed outside a script exception.
    result.failure = ScriptJsonFailure::kException;
  }
  return result;
}

}  // namespace

Json::Value JsValueToJson(JSCValue* value) noexcept {
  return Convert(value, std::numeric_limits<std::size_t>::max(), Completeness::kKeepWhatFits).json;
}

std::optional<Json::Value> JsValueToJsonWithin(JSCValue* value, std::size_t maxTextBytes) noexcept {
  ScriptJsonResult result = Convert(value, maxTextBytes, Completeness::kKeepWhatFits);
  // Cut at the depth the reader takes back, such a value would arrive as another one.
  if (result.failure == ScriptJsonFailure::kTooLarge || result.failure == ScriptJsonFailure::kTooDeep) {
    return std::nullopt;
  }
  return std::move(result.json);
}

ScriptJsonResult JsValueToJsonChecked(JSCValue* value, std::size_t maxTextBytes) noexcept {
  return Convert(value, maxTextBytes, Completeness::kWholeOrFail);
}

bool JsValueHasFunction(JSCValue* value) noexcept {
  if (!value) return false;
  try {
    FunctionFinder finder(jsc_value_get_context(value), std::numeric_limits<std::size_t>::max(),
                          Completeness::kKeepWhatFits);
    return finder.Holds(value);
  } catch (...) {
    return false;
  }
}

}  // namespace duvo3
