/*
 * Exposes a TextFile to page scripts as a named object with `name` and `eof` properties and
 * methods that map one to one onto TextFile's operations. Each method body turns the script's
 * arguments into C++ values, calls the TextFile and wraps the result as a JS value. TextFileObject
 * holds the TextFile through a shared pointer and hands it to every script object it makes. The
 * kind table with the argument checks is built once and shared by all objects.
 */
#include "services/renderer/text_file_object.h"

#include "host/renderer/api/app_object.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Property = ScriptProperty<TextFile>;
using Method = ScriptMethod<TextFile>;

ScriptCallResult Boolean(const ScriptCall& call, bool value) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(call.context, value)));
}

// The `raw` flag at `index`: false when the call has none.
bool RawAt(const ScriptCall& call, std::size_t index) {
  // Uses JS truthiness, so any truthy value at that index turns raw on; a missing argument leaves
  // it off.
  return call.arguments.size() > index && jsc_value_to_boolean(call.arguments[index]);
}

// ---- Properties ----

ScriptCallResult Name(TextFile& file, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(NewScriptString(context, file.name()));
}

ScriptCallResult Eof(TextFile& file, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(context, file.eof())));
}

// ---- Methods ----

ScriptCallResult Assign(TextFile& file, const ScriptCall& call) {
  // The script text becomes a path before Assign, and the answer is whether that path exists.
  return Boolean(call, file.Assign(PathFromScriptText(ScriptStringToUtf8(call.arguments[0]))));
}

// One body serves reset, rewrite, append and close, since each is a TextFile member taking nothing
// and returning bool.
template <bool (TextFile::*Operation)()>
ScriptCallResult Plain(TextFile& file, const ScriptCall& call) {
  return Boolean(call, (file.*Operation)());
}

ScriptCallResult Readln(TextFile& file, const ScriptCall& call) {
  return ScriptCallResult::Return(NewScriptString(call.context, file.Readln(RawAt(call, 0))));
}

// A single argument that is not a string writes the empty text.
ScriptCallResult Write(TextFile& file, const ScriptCall& call) {
  JSCValue* text = call.arguments[0];
  return Boolean(call, file.Write(jsc_value_is_string(text) ? ScriptStringToUtf8(text) : std::string(),
                                  RawAt(call, 1)));
}

ScriptCallResult Seekln(TextFile& file, const ScriptCall& call) {
  // A zero or negative count skips nothing, yet still answers true while a file is open.
  return Boolean(call, file.Seekln(jsc_value_to_int32(call.arguments[0])));
}

}  // namespace

TextFileObject::TextFileObject(int browserId, std::string name)
    : ScriptWrapper(browserId, name), textFile_(std::make_shared<TextFile>(std::move(name))) {}

GRef<JSCValue> TextFileObject::MakeJsObject(JSCContext* context) {
  return MakeScriptObject(context, TextFileScriptKind(), name(),
                          ResolveWhileNamed<TextFileObject>(textFile_));
}

const ScriptObjectKind<TextFile>& TextFileObject::TextFileScriptKind() {
  // A function-local static, so the table is built on the first call only and every later call
  // returns the same kind.
  static const ScriptObjectKind<TextFile> kind = [] {
    using A = ArgType;
    using Op = ArgCheck::Op;
    ScriptObjectKind<TextFile> made = NewServiceKind<TextFile>(KindWord(kKind));
    made.properties = {
        Property{"name", &Name, nullptr},
        Property{"eof", &Eof, nullptr},
    };
    made.methods = {
        Method{"assign", ArgCheck::Exactly({A::kString}), &Assign},
        Method{"reset", ArgCheck::None(), &Plain<&TextFile::Reset>},
        Method{"rewrite", ArgCheck::None(), &Plain<&TextFile::Rewrite>},
        Method{"append", ArgCheck::None(), &Plain<&TextFile::Append>},
        Method{"close", ArgCheck::None(), &Plain<&TextFile::Close>},
        Method{"readln", ArgCheck::Forms(Op::kAtMost, 1, {{{}}, {{A::kBool}}}), &Readln},
        Method{"write", ArgCheck::Forms(Op::kAtMost, 0, {{{A::kAny}}, {{A::kString, A::kBool}, true}}), &Write},
        Method{"seekln", ArgCheck::Exactly({A::kInt}), &Seekln},
    };
    return made;
  }();
  return kind;
}

}  // namespace duvo3
