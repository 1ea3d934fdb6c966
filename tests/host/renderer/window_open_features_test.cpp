// The window.open wrapper of the web extension: the features text is in the shared reply
// store while the engine's window.open runs, and gone after; the wrapper keeps what the
// original gets and gives, whatever a page redefines.
#include "host/renderer/window_open_features.h"

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/common/popup_features.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_function.h"

namespace duvo3 {
namespace {

constexpr int kPageId = 17;

// filed(): what the host would read while the engine makes the popup ("none" for nothing).
class FiledFeatures : public ScriptFunctionHandler {
 public:
  ScriptCallResult Execute(const ScriptCall& call) override {
    const Json::Value filed = ReplyStoreTake(PopupFeaturesKey(kPageId));
    const std::string text = filed.isString() ? filed.asString() : "none";
    return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_string(call.context, text.c_str())));
  }
};

// The engine's window.open as the wrapper finds it: it records who called it with what and
// what was filed meanwhile (read only for URLs "read", as the host reads only for popups).
constexpr const char kFakeWindow[] = R"JS(
  var window = this;
  var seen = [];
  window.open = function (url, target, features) {
    seen.push([this === window ? "window" : this.tag, arguments.length,
               url === "read" ? filed() : "unread"]);
    if (url === "throw") throw new Error("refused");
    return {opened: url};
  };
)JS";

std::string Evaluate(JSCContext* context, const std::string& source) {
  GRef<JSCValue> value(jsc_context_evaluate(context, source.c_str(), -1));
  jsc_context_clear_exception(context);
  return value ? TakeGChar(jsc_value_to_string(value.get())) : std::string();
}

class WindowOpenFeaturesTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    HostInstanceId() = "4242";
    OpenSharedState(kPageId);
  }
};

TEST_F(WindowOpenFeaturesTest, FeaturesAreFiledForTheCallAndTheCallIsTheOriginals) {
  struct Case {
    const char* what;
    const char* call;
    const char* expected;  // the call's result and what the original saw: [this, arguments, filed]
    int wraps = 1;
  };
  const Case cases[] = {
      {"features", "window.open('read', 'n', 'width=5,height=6')",
       R"(["read",["window",3,"width=5,height=6"]])"},
      {"no features", "window.open('read')", R"(["read",["window",1,"none"]])"},
      {"null features", "window.open('read', '', null)", R"(["read",["window",3,"none"]])"},
      {"features to convert", "window.open('read', '', {toString: function () { return 'left=1'; }})",
       R"(["read",["window",3,"left=1"]])"},
      {"another this", "window.open.call({tag: 'other'}, 'read', '', 'top=2')",
       R"(["read",["other",3,"top=2"]])"},
      {"a throwing original", "window.open('throw', '', 'width=1')",
       R"(["threw refused",["window",3,"unread"]])"},
      {"an unread text", "window.open('unread', '', 'width=3')",
       R"(["unread",["window",3,"unread"]])"},
      {"apply redefined by the page",
       "Reflect.apply = Function.prototype.apply = function () { return {opened: 'hijacked'}; },"
       " window.open('read', '', 'width=7')",
       R"(["read",["window",3,"width=7"]])"},
      {"the page's own wrapper around it",
       "(function () { var theirs = window.open;"
       "   window.open = function (u, t, f) { return theirs(u, t, f + ',height=9'); }; })(),"
       " window.open('read', '', 'width=8')",
       R"(["read",["window",3,"width=8,height=9"]])"},
      {"a global cleared twice", "window.open('read', '', 'width=4')",
       R"(["read",["window",3,"width=4"]])", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GRef<JSCContext> context(jsc_context_new());
    GRef<JSCValue> filed =
        NewScriptFunction(context.get(), "filed", std::make_shared<FiledFeatures>());
    jsc_context_set_value(context.get(), "filed", filed.get());
    Evaluate(context.get(), kFakeWindow);
    for (int i = 0; i < c.wraps; ++i) WrapWindowOpen(context.get(), kPageId);
    EXPECT_EQ(Evaluate(context.get(), std::string("JSON.stringify((function () {"
                                                  "  var result;"
                                                  "  try { result = String((") +
                                          c.call +
                                          ").opened); } catch (e) { result = 'threw ' + e.message; }"
                                          "  return [result, seen.pop()];"
                                          "})())"),
              c.expected);
    // Nothing stays behind for the next popup of the page.
    EXPECT_TRUE(ReplyStoreTake(PopupFeaturesKey(kPageId)).isNull());
  }
}

TEST_F(WindowOpenFeaturesTest, AContextWithoutWindowOpenIsLeftAsItIs) {
  GRef<JSCContext> context(jsc_context_new());
  Evaluate(context.get(), "var window = this;");
  WrapWindowOpen(context.get(), kPageId);
  EXPECT_EQ(Evaluate(context.get(), "typeof window.open"), "undefined");
  EXPECT_EQ(jsc_context_get_exception(context.get()), nullptr);
  WrapWindowOpen(nullptr, kPageId);
}

}  // namespace
}  // namespace duvo3
