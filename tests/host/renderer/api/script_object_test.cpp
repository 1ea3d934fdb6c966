// The one script-object mechanism, on a small kind of its own: argument rules, failure texts,
// accessor properties, the per-context cache and the listener map.
#include "host/renderer/api/script_object.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/listener_map.h"
#include "lib/base/files.h"
#include "lib/script/script_value.h"

namespace duvo3::testing {
namespace {

struct Probe {
  std::string label = "probe";
  int writes = 0;
  std::string lastWritten;
};

// Returns the number of arguments it received as a script number, so any call that passes its
// argument check yields that count; the Probe itself is not read.
ScriptCallResult Echo(Probe& probe, const ScriptCall& call) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_number(call.context, call.arguments.size())));
}
// A ScriptError's text is handed to the script unchanged, as the failure test expects "plain text
// failure" word for word.
ScriptCallResult ThrowScriptError(Probe&, const ScriptCall&) { throw ScriptError("plain text failure"); }
// A bare text is no script failure: only ScriptError reaches the script word for word.
ScriptCallResult ThrowString(Probe&, const ScriptCall&) { throw std::string("string failure"); }
// Neither a std::runtime_error nor a thrown int reaches the script with its own content; both
// surface only as kFunctionCallError, so "hidden" is never seen.
ScriptCallResult ThrowOther(Probe&, const ScriptCall&) { throw std::runtime_error("hidden"); }
ScriptCallResult ThrowInt(Probe&, const ScriptCall&) { throw 42; }
// A default-constructed result leaves the script call giving undefined.
ScriptCallResult Nothing(Probe&, const ScriptCall&) { return {}; }

// Reads probe.label on every access, so a change to the native field shows in the next read with
// no rebuild of the script object.
ScriptCallResult GetLabel(Probe& probe, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(NewScriptString(context, probe.label));
}
// A getter failing with anything but ScriptError is reported as the kind's getErrorText; the next
// getter's ScriptError text passes through instead.
ScriptCallResult GetFailing(Probe&, JSCContext*, const std::string&) { throw std::runtime_error("x"); }
ScriptCallResult GetRefusing(Probe&, JSCContext*, const std::string&) { throw ScriptError("no reading now"); }
// Returning a text refuses the write and that text is thrown in the script; nullopt accepts it.
// The count and lastWritten are updated before the check, so a refused "bad" still counts as a
// write while label keeps its old value.
std::optional<std::string> SetLabel(Probe& probe, JSCContext*, const std::string&, JSCValue* value) {
  ++probe.writes;
  probe.lastWritten = ScriptStringToUtf8(value);
  if (probe.lastWritten == "bad") return std::string("refused");
  probe.label = probe.lastWritten;
  return std::nullopt;
}

using A = ArgType;

// Built once, on first use, in a function-local static, so every test and every context shares the
// same table.
const ScriptObjectKind<Probe>& ProbeKind() {
  static const ScriptObjectKind<Probe> kind = [] {
    ScriptObjectKind<Probe> k;
    k.kind = "probe";
    // The two gone texts are used when the native object can no longer be resolved: the first for
    // method calls, the second for property reads.
    k.methodGoneText = "failed to get probe.";
    k.propertyGoneText = "this probe is not exists.";
    k.getErrorText = "get probe property error.";
    // "fixed" has no setter, so script writes to it are ignored; "label" uses the same getter but
    // adds SetLabel.
    k.properties = {{"fixed", &GetLabel, nullptr},
                    {"label", &GetLabel, &SetLabel},
                    {"broken", &GetFailing, nullptr},
                    {"refusing", &GetRefusing, nullptr}};
    // With AtMost(2, {kString}) only the first argument is typed, so atMost('a', {}) passes; with
    // AtLeast(1, {kBool}) extra arguments of any type are accepted after the bool.
    k.methods = {{"two", ArgCheck::Exactly({A::kString, A::kInt}), &Echo},
                 {"atMost", ArgCheck::AtMost(2, {A::kString}), &Echo},
                 {"atLeast", ArgCheck::AtLeast(1, {A::kBool}), &Echo},
                 {"anyTypes", ArgCheck::Exactly({A::kAny, A::kObject, A::kFunction}), &Echo},
                 {"free", ArgCheck::None(), &Echo},
                 // Several forms: (text), (null, unsigned), (array, number, anything more).
                 {"forms", ArgCheck::Forms(ArgCheck::Op::kAtMost, 2,
                                           {{{A::kString}}, {{A::kNull, A::kUint}},
                                            {{A::kArray, A::kNumber}, true}}), &Echo},
                 {"cText", ArgCheck::None(), &ThrowScriptError},
                 {"sText", ArgCheck::None(), &ThrowString},
                 {"other", ArgCheck::None(), &ThrowOther},
                 {"notAnException", ArgCheck::None(), &ThrowInt},
                 {"nothing", ArgCheck::None(), &Nothing}};
    return k;
  }();
  return kind;
}

class ScriptObjectTest : public ::testing::Test {
 protected:
  // The probe is held only by the fixture's shared_ptr and handed over through ResolveWeakly, so
  // resetting `probe` makes later calls on "p" find the native gone.
  void SetUp() override {
    probe = std::make_shared<Probe>();
    jsc_context_set_value(page.context(), "p",
                          MakeScriptObject<Probe>(page.context(), ProbeKind(), "one", ResolveWeakly(probe)).get());
  }
  // The cache and the listener map are process-wide, so they are emptied after each test to keep
  // entries of one test's contexts out of the next.
  void TearDown() override {
    ScriptObjectCache().Clear();
    ScriptListeners().Clear();
  }

  TestPage page{kAppBrowser};
  std::shared_ptr<Probe> probe;
};

// Each expected text is a shared prefix plus the count and a period, e.g. kParamCountMustBe
// followed by "2.".
TEST_F(ScriptObjectTest, ArgumentRulesGiveTheCountAndTypeTexts) {
  const std::string must2 = std::string(kParamCountMustBe) + "2.";
  const std::string must3 = std::string(kParamCountMustBe) + "3.";
  const std::string notMore2 = std::string(kParamCountNotMore) + "2.";
  const std::string notLess1 = std::string(kParamCountNotLess) + "1.";
  const std::string invalid = kParamsInvalid;
  // The integer checks are strict: kInt rejects 1.5, -0 and 2147483648, while kUint accepts
  // 4294967295 but rejects -1, -0 and 4294967296.
  struct Case {
    const char* call;
    std::string thrown;  // "" : returns the count
  } cases[] = {
      {"p.two('a', 1)", ""},
      {"p.two('a')", must2},
      {"p.two()", must2},
      {"p.two('a', 1, 2)", must2},
      {"p.two(1, 1)", invalid},
      {"p.two('a', 1.5)", invalid},
      {"p.two('a', -0)", invalid},
      {"p.two('a', 2147483648)", invalid},
      {"p.two('a', '1')", invalid},
      {"p.atMost()", ""},
      {"p.atMost('a', {})", ""},
      {"p.atMost('a', 1, 2)", notMore2},
      {"p.atMost(5)", invalid},
      {"p.atLeast(true)", ""},
      {"p.atLeast(false, 'extra', 3)", ""},
      {"p.atLeast()", notLess1},
      {"p.atLeast('true')", invalid},
      {"p.anyTypes(undefined, [], function () {})", ""},
      {"p.anyTypes(null, function () {}, function () {})", ""},
      {"p.anyTypes(null, 'text', function () {})", invalid},
      {"p.anyTypes(null, {}, {})", invalid},
      {"p.anyTypes(null, {})", must3},
      {"p.free(1, 2, 3, 4, 5)", ""},
      {"p.forms('a')", ""},
      {"p.forms(null, 4294967295)", ""},
      {"p.forms(null, -1)", invalid},
      {"p.forms(null, -0)", invalid},
      {"p.forms(null, 4294967296)", invalid},
      {"p.forms([], 1.5, 'more', 'still')", ""},
      {"p.forms({}, 1.5)", invalid},
      {"p.forms()", invalid},
      // Past the rule's count but still a form: the forms decide; the rule only words failures.
      {"p.forms(1, 2, 3)", notMore2},
  };
  // SCOPED_TRACE names the script call in any failure message, since all cases share one EXPECT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(page.Thrown(c.call), c.thrown);
  }
  // A passing call returns the count from Echo: two arguments give "2".
  EXPECT_EQ(page.Text("p.two('a', 7)"), "2");
}

TEST_F(ScriptObjectTest, FailuresReachTheScriptAsTheirTextOrTheGeneralText) {
  EXPECT_EQ(page.Thrown("p.cText()"), "plain text failure");
  // A thrown std::string is not a ScriptError, so it gets the general text rather than "string
  // failure".
  EXPECT_EQ(page.Thrown("p.sText()"), kFunctionCallError);
  EXPECT_EQ(page.Thrown("p.other()"), kFunctionCallError);
  EXPECT_EQ(page.Thrown("p.notAnException()"), kFunctionCallError);
  EXPECT_EQ(page.Text("typeof p.nothing()"), "undefined");
  // A failed call leaves the context usable.
  EXPECT_EQ(page.Text("p.free(1)"), "1");
}

TEST_F(ScriptObjectTest, PropertiesAreAccessorsThatReadTheNativeObjectEachTime) {
  EXPECT_EQ(page.Text("p.fixed"), "probe");
  probe->label = "changed";
  EXPECT_EQ(page.Text("p.fixed"), "changed");

  // A read-only property ignores a write, in strict mode too.
  EXPECT_EQ(page.Thrown("'use strict'; p.fixed = 'x';"), "");
  // The write left the native label untouched and never reached a setter, so writes stays 0.
  EXPECT_EQ(page.Text("p.fixed"), "changed");
  EXPECT_EQ(probe->writes, 0);

  // A writable one hands the value to its setter, which may refuse it.
  page.Eval("p.label = 'new'");
  EXPECT_EQ(probe->label, "new");
  // The setter's refusal text is thrown and the label keeps "new", though writes has now reached
  // 2.
  EXPECT_EQ(page.Thrown("p.label = 'bad'"), "refused");
  EXPECT_EQ(probe->label, "new");

  EXPECT_EQ(page.Thrown("p.broken"), "get probe property error.");
  EXPECT_EQ(page.Thrown("p.refusing"), "no reading now");
}

// Keys follow the kind's table: every property in table order, then every method in table order.
TEST_F(ScriptObjectTest, ObjectListsItsPropertiesThenItsMethodsInTableOrder) {
  EXPECT_EQ(page.Text("Object.keys(p).join()"),
            "fixed,label,broken,refusing,two,atMost,atLeast,anyTypes,free,forms,cText,sText,other,"
            "notAnException,nothing");
  // Methods are plain properties: they can be replaced and deleted.
  EXPECT_EQ(page.Text("(function () { var d = Object.getOwnPropertyDescriptor(p, 'free');"
                      " return [d.writable, d.enumerable, d.configurable].join(); })()"),
            "true,true,true");
  // A property is an enumerable accessor with a getter function, unlike a method, which is a
  // writable data property.
  EXPECT_EQ(page.Text("(function () { var d = Object.getOwnPropertyDescriptor(p, 'fixed');"
                      " return [typeof d.get, d.enumerable].join(); })()"),
            "function,true");
}

TEST_F(ScriptObjectTest, ObjectWhoseNativeWentFailsWithTheKindsTexts) {
  // Dropping the only strong reference makes the weak resolve fail for both method calls and
  // property reads.
  probe.reset();
  EXPECT_EQ(page.Thrown("p.free()"), "failed to get probe.");
  EXPECT_EQ(page.Thrown("p.fixed"), "this probe is not exists.");
  // An argument error is still reported first.
  EXPECT_EQ(page.Thrown("p.two()"), std::string(kParamCountMustBe) + "2.");
}

TEST_F(ScriptObjectTest, FactoryBuildsOncePerContextKindAndName) {
  auto make = [&](TestPage& where, const std::string& name) {
    return MakeScriptObject<Probe>(where.context(), ProbeKind(), name, ResolveWeakly(probe));
  };
  GRef<JSCValue> first = make(page, "one");
  // Same context, kind and name give back the cached object; a different name makes a new one.
  EXPECT_EQ(make(page, "one").get(), first.get());
  EXPECT_NE(make(page, "two").get(), first.get());

  // Another context never gets this context's object.
  TestPage frame(kAppBrowser);
  GRef<JSCValue> inFrame = make(frame, "one");
  EXPECT_NE(inFrame.get(), first.get());
  EXPECT_EQ(jsc_value_get_context(inFrame.get()), frame.context());

  // A released context drops only its own objects.
  ScriptObjectCache().EraseContext(frame.context());
  // Erasing the frame's context leaves the page's entry in place, while the frame gets a fresh
  // object.
  EXPECT_EQ(make(page, "one").get(), first.get());
  EXPECT_NE(make(frame, "one").get(), inFrame.get());

  // Removing the name drops it everywhere.
  ScriptObjectCache().Erase("probe", "one");
  // Erase by kind and name removes the entry from every context at once.
  EXPECT_FALSE(ScriptObjectCache().Find(page.context(), "probe", "one"));
  EXPECT_FALSE(ScriptObjectCache().Find(frame.context(), "probe", "one"));

  // An insert for a key already present keeps the older entry.
  GRef<JSCValue> kept(jsc_value_new_object(page.context(), nullptr, nullptr));
  GRef<JSCValue> later(jsc_value_new_object(page.context(), nullptr, nullptr));
  ScriptObjectCache().Insert(page.context(), "probe", "three", kept);
  // The second Insert for "three" does not replace the first; Find still returns `kept`.
  ScriptObjectCache().Insert(page.context(), "probe", "three", later);
  EXPECT_EQ(ScriptObjectCache().Find(page.context(), "probe", "three").get(), kept.get());
}

TEST_F(ScriptObjectTest, ListenerMapKeepsOneFunctionPerKeyAcrossKinds) {
  ListenerMap& listeners = ScriptListeners();
  GRef<JSCValue> first = page.Eval("(function first() {})");
  GRef<JSCValue> second = page.Eval("(function second() {})");
  listeners.Set({ObjectKind::kApp, "sample", "OnTitleChange"}, first);
  // The same registration again takes the entry over.
  listeners.Set({ObjectKind::kApp, "sample", "OnTitleChange"}, second);
  // A repeated Set on the same key replaces the function, so the size stays 1.
  EXPECT_EQ(listeners.Size(), 1u);
  EXPECT_EQ(listeners.Find({ObjectKind::kApp, "sample", "OnTitleChange"}).get(), second.get());

  // Objects of other kinds that share the name and the event keep entries of their own.
  GRef<JSCValue> page_ = page.Eval("(function pageListener() {})");
  GRef<JSCValue> tray = page.Eval("(function trayListener() {})");
  listeners.Set({ObjectKind::kPage, "sample", "OnTitleChange"}, page_);
  listeners.Set({ObjectKind::kTray, "sample", "OnTitleChange"}, tray);
  // The key includes the kind, so the same name and event under kApp, kPage and kTray make three
  // separate entries.
  EXPECT_EQ(listeners.Size(), 3u);
  EXPECT_EQ(listeners.Find({ObjectKind::kApp, "sample", "OnTitleChange"}).get(), second.get());
  EXPECT_EQ(listeners.Find({ObjectKind::kTray, "sample", "OnTitleChange"}).get(), tray.get());
  EXPECT_TRUE(listeners.Erase({ObjectKind::kPage, "sample", "OnTitleChange"}));
  EXPECT_TRUE(listeners.Erase({ObjectKind::kTray, "sample", "OnTitleChange"}));

  // A document that goes takes its functions with it, and only its own.
  TestPage frame(kAppBrowser);
  listeners.Set({ObjectKind::kWin, "w", "OnLoadEnd"}, frame.Eval("(function () {})"));
  // Only functions created in the frame's context are dropped; the app listener made in the page
  // survives.
  listeners.EraseContext(frame.context());
  EXPECT_FALSE(listeners.Find({ObjectKind::kWin, "w", "OnLoadEnd"}));
  EXPECT_TRUE(listeners.Find({ObjectKind::kApp, "sample", "OnTitleChange"}));

  EXPECT_TRUE(listeners.Erase({ObjectKind::kApp, "sample", "OnTitleChange"}));
  // Erase reports false when the key is already absent, and the map is empty once every entry is
  // removed.
  EXPECT_FALSE(listeners.Erase({ObjectKind::kApp, "sample", "OnTitleChange"}));
  EXPECT_TRUE(listeners.Empty());
}

}  // namespace
}  // namespace duvo3::testing
