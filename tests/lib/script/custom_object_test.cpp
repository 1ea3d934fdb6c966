/*
 * Tests JsonToJsCustomObject, which turns a JSON object into a script object whose marker members
 * become functions that forward every call to a shared RecordingHandler. A member whose string
 * starts with app_function_, or an object holding is_cus_function, becomes callable, and each call
 * reaches the handler under a dotted path made of the top-level name and the member names.
 * NameCalled clears the record, binds the converted value to the global v, evaluates one call and
 * returns the single name recorded.
 */
#include <memory>
#include <string>

#include "lib/script/script_json.h"
#include "recording_handler.h"
#include "script_test_context.h"

namespace duvo3 {
namespace {

using testing::RecordingHandler;
using testing::ScriptTest;

// One handler serves every case of a test, so NameCalled must clear its record before each
// conversion.
class CustomObjectTest : public ScriptTest {
 protected:
  // Converts `json`, binds it to `v` and returns the name each listed call reached the handler as.
  std::string NameCalled(const Json::Value& json, const std::string& call, const std::string& name = {}) {
    handler_->calls.clear();
    // An empty name lets the path start from the object's AppCustomObjName; a given name takes its
    // place, as the "given" case shows.
    GRef<JSCValue> value = JsonToJsCustomObject(context(), json, handler_, name);
    jsc_context_set_value(context(), "v", value.get());
    Eval(call);
    // Anything but exactly one call gives a text such as "<0 calls>", so a missed or doubled call
    // fails with a readable count.
    return handler_->calls.size() == 1 ? handler_->calls[0].name : "<" + std::to_string(handler_->calls.size()) + " calls>";
  }

  std::shared_ptr<RecordingHandler> handler_ = std::make_shared<RecordingHandler>();
};

TEST_F(CustomObjectTest, MarkersBecomeFunctionsNamedByTheirPath) {
  const struct {
    const char* json;
    const char* given_name;
    const char* call;
    const char* expected_name;
  } cases[] = {
      {"{\"AppCustomObjName\": \"shop\", \"is_cus_function\": \"any text\", \"n\": 1}", "", "v()", "shop"},
      {"{\"AppCustomObjName\": \"shop\", \"f\": \"app_function_f\", \"n\": 1}", "", "v.f()", "shop.f"},
      // named after the member, not after the text behind the prefix
      {"{\"AppCustomObjName\": \"shop\", \"buy\": \"app_function_other\"}", "", "v.buy()", "shop.buy"},
      {"{\"AppCustomObjName\": \"shop\", \"cart\": {\"clear\": \"app_function_clear\"}}", "", "v.cart.clear()",
       "shop.cart.clear"},
      {"{\"AppCustomObjName\": \"shop\", \"a\": {\"b\": {\"is_cus_function\": \"true\"}}}", "", "v.a.b()",
       "shop.a.b"},
      // an inner object's own name does not restart the path
      {"{\"AppCustomObjName\": \"a\", \"m\": {\"AppCustomObjName\": \"b\", \"f\": \"app_function_f\"}}", "",
       "v.m.f()", "a.m.f"},
      {"{\"f\": \"app_function_f\"}", "", "v.f()", ".f"},
      {"{\"is_cus_function\": \"true\"}", "", "v()", ""},
      {"{\"AppCustomObjName\": null, \"f\": \"app_function_f\"}", "", "v.f()", ".f"},
      {"{\"AppCustomObjName\": \"shop\", \"f\": \"app_function_f\"}", "given", "v.f()", "given.f"},
      {"{\"AppCustomObjName\": \"cus_temp_func_0123456789abcdef0123456789ABCDEF\", \"is_cus_function\": \"true\"}",
       "", "v()", "cus_temp_func_0123456789abcdef0123456789ABCDEF"},
  };
  // With no AppCustomObjName, or a null one, the path starts empty: a member gives ".f" and a
  // callable top-level object gives "".
  for (const auto& c : cases) {
    EXPECT_EQ(NameCalled(Parse(c.json), c.call, c.given_name), c.expected_name) << c.json;
  }
}

// Only object members holding the whole prefix become functions; a partial or embedded prefix,
// markers inside arrays and numbers past 32 bits stay values, and AppCustomObjName is not copied
// onto the object.
TEST_F(CustomObjectTest, OtherMembersStayValues) {
  Json::Value json = Parse(
      "{\"AppCustomObjName\": \"shop\", \"f\": \"app_function_f\", \"n\": 1, \"r\": 0.5, \"t\": false,"
      " \"short\": \"app_func\", \"text\": \"x app_function_\", \"none\": null,"
      " \"list\": [\"app_function_x\", {\"g\": \"app_function_g\"}], \"big\": 4294967296}");
  GRef<JSCValue> value = JsonToJsCustomObject(context(), json, handler_);
  const char* checks[] = {
      "typeof v.f === 'function'",
      "v.n === 1 && v.r === 0.5 && v.t === false",
      "!('AppCustomObjName' in v)",
      "v.short === 'app_func' && v.text === 'x app_function_'",
      "'none' in v && v.none === null",
      // markers inside arrays stay strings
      "v.list[0] === 'app_function_x' && v.list[1].g === 'app_function_g'",
      "v.big === 4294967296",
      "JSON.stringify(Object.getOwnPropertyDescriptor(v, 'f').writable) === 'true'",
  };
  for (const char* check : checks) EXPECT_EQ(Inspect(value.get(), check), "true") << check;
  EXPECT_TRUE(handler_->calls.empty());
}

// Markers count only as object members, so a bare marker string stays a string.
TEST_F(CustomObjectTest, ScalarsAndArraysAtTheTopConvertAsPlainValues) {
  EXPECT_EQ(Inspect(JsonToJsCustomObject(context(), Json::Value("app_function_f"), handler_).get(),
                    "v === 'app_function_f'"),
            "true");
  EXPECT_EQ(Inspect(JsonToJsCustomObject(context(), Json::Value(Json::UInt(3000000000u)), handler_).get(),
                    "v === 3000000000"),
            "true");
  EXPECT_EQ(Inspect(JsonToJsCustomObject(context(), Json::Value(), handler_).get(), "v === null"), "true");
}

TEST_F(CustomObjectTest, FunctionsPassArgumentsAndReturnTheHandlersValue) {
  handler_->reply = Parse("{\"total\": 12.5}");
  GRef<JSCValue> value =
      JsonToJsCustomObject(context(), Parse("{\"AppCustomObjName\": \"CART\", \"getTotal\": \"app_function_getTotal\"}"),
                           handler_);
  // The arguments pass through JsValueToJson, so {k: null} loses its null member and the function
  // arrives as an is_cus_function marker.
  EXPECT_EQ(Inspect(value.get(), "v.getTotal(1, 'x', [true], {k: null}, function () {}).total"), "12.5");
  ASSERT_EQ(handler_->calls.size(), 1u);
  EXPECT_EQ(handler_->calls[0].name, "CART.getTotal");
  EXPECT_EQ(handler_->calls[0].arguments, Parse("[1, \"x\", [true], {}, {\"is_cus_function\": \"true\"}]"));
}

TEST_F(CustomObjectTest, ConvertedBackTheMarkersAreFoundAgain) {
  // Methods convert to app_function_ markers, while AppCustomObjName stays in the JSON and names
  // the path when it is converted again.
  GRef<JSCValue> value = Eval("({AppCustomObjName: 'shop', buy() {}, cart: {clear() {}}, n: 1})");
  Json::Value json = JsValueToJson(value.get());
  EXPECT_TRUE(JsValueHasFunction(value.get()));
  GRef<JSCValue> back = JsonToJsCustomObject(context(), json, handler_);
  EXPECT_TRUE(JsValueHasFunction(back.get()));
  // The rebuilt object does not carry AppCustomObjName, so its JSON holds only the markers and n.
  EXPECT_EQ(JsValueToJson(back.get()),
            Parse("{\"buy\": \"app_function_buy\", \"cart\": {\"clear\": \"app_function_clear\"}, \"n\": 1}"));
  jsc_context_set_value(context(), "v", back.get());
  Eval("v.cart.clear()");
  ASSERT_EQ(handler_->calls.size(), 1u);
  EXPECT_EQ(handler_->calls[0].name, "shop.cart.clear");
}

}  // namespace
}  // namespace duvo3
