// The owner's side of a call of a shared object's function: which function a "CallCustomFunc"
// message reaches, what it is given and what is filed for the caller.
#include "host/renderer/api/custom_function_call.h"

#include <gtest/gtest.h>

#include "host/renderer/api/api_test_fixture.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/custom_function_handler.h"

namespace duvo3::testing {
namespace {

constexpr int kCaller = 3;

class CustomFunctionCallTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    StartApp();
    page->Eval(
        "var log = [];"
        "dapp.putObj('cart', {getTotal: function () { return 5; },"
        "  add: function (x) { log.push(x); return 'ignored'; },"
        "  a: {getB: function () { return 'ab'; }}, n: 3,"
        "  getBroken: function () { throw new Error('owner fails'); },"
        "  onReady: function (done) { done('ready'); }});");
  }

  // Delivers the message as coming through the owner's browser; what is filed for the caller.
  Json::Value Deliver(const std::string& objectName, const std::string& functionName,
                      std::vector<Json::Value> items = {}, std::uint64_t sequence = 0) {
    ObjectMessage message = ObjectMessage::ForApp(kCallCustomFuncMessage, false);
    message.sequence = sequence;
    message.Add(objectName).Add(functionName).Add(kCaller);
    for (const Json::Value& item : items) message.Add(item);
    DispatchCustomFunctionCall(app->state()->customObjects(), app->customFunctionHandler(),
                               kAppBrowser, message);
    return ReplyStoreTake(CustomFunctionReplyKey(functionName, kCaller));
  }
};

TEST_F(CustomFunctionCallTest, FindsTheFunctionAndFilesWhatTheCallerWaitsFor) {
  struct Case {
    const char* object;
    const char* function;
    const char* filed;  // "" when nothing is filed
  } cases[] = {
      {"CART", "CART.getTotal", R"({"call":11,"result":5})"},
      {"cart", "cart.getTotal", R"({"call":11,"result":5})"},
      // Member names are matched exactly.
      {"CART", "CART.GetTotal", R"({"call":11,"result":null})"},
      // Empty parts of the path are skipped.
      {"CART", "CART.a..getB", R"({"call":11,"result":"ab"})"},
      {"CART", "CART.add", ""},
      // A getter that finds no function, or a failing one, still answers null.
      {"CART", "CART.getMissing", R"({"call":11,"result":null})"},
      {"CART", "CART.getN", R"({"call":11,"result":null})"},
      {"CART", "CART.getBroken", R"({"call":11,"result":null})"},
      {"CART", "CART.missing", ""},
      {"CART", "CART", ""},
      // An object this process does not hold answers null at once, getter or not.
      {"NOPE", "NOPE.getX", R"({"call":11,"result":null})"},
      {"NOPE", "NOPE.doX", R"({"call":11,"result":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const Json::Value filed = Deliver(c.object, c.function, {}, 11);
    EXPECT_EQ(filed.isNull() ? std::string() : JsonToText(filed), c.filed);
  }
  // Only CART.add ran (without arguments).
  EXPECT_EQ(page->Text("log.length"), "1");
  EXPECT_TRUE(sent.empty());
}

TEST_F(CustomFunctionCallTest, ArgumentsAreReadBackFromTheirTexts) {
  EXPECT_TRUE(Deliver("CART", "CART.add", {"4"}).isNull());
  EXPECT_TRUE(Deliver("CART", "CART.add", {R"({"a":[1,2]})"}).isNull());
  // A DOM event object travelled as null and arrives as the empty text.
  EXPECT_TRUE(Deliver("CART", "CART.add", {Json::Value()}).isNull());
  EXPECT_EQ(page->Text("JSON.stringify(log)"), R"(["4",{"a":[1,2]},""])");
}

TEST_F(CustomFunctionCallTest, FunctionArgumentsCallTheCallerBack) {
  Deliver("CART", "CART.onReady",
          {R"({"AppCustomObjName":"cus_temp_func_0A1B","browserId":3,"is_cus_function":"true"})"});
  // The owner called the stand-in, which sends the call back towards the caller's page.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(JsonToText(sent[0].message.arguments),
            R"(["app",false,"cus_temp_func_0A1B","cus_temp_func_0A1B",7,"ready"])");
}

TEST_F(CustomFunctionCallTest, CallBacksRunTheRegisteredFunctionItself) {
  page->Eval("var heard = []; dapp.putObj('cus_temp_func_77', function (x) { heard.push(x); return 1; });"
             "dapp.putObj('cus_temp_obj_78', {getDone: function (x) { heard.push('obj ' + x); }});");
  EXPECT_TRUE(Deliver("cus_temp_func_77", "cus_temp_func_77", {"hi"}, 5).isNull());
  EXPECT_TRUE(Deliver("cus_temp_obj_78", "cus_temp_obj_78.getDone", {"x"}, 5).isNull());
  EXPECT_EQ(page->Text("heard.join()"), "hi,obj x");
}

TEST_F(CustomFunctionCallTest, OnlyTheLiveObjectOfTheAddressedBrowserIsCalled) {
  // Another browser's page of this process owns CART now.
  TestPage second(kOtherBrowser, page->machine());
  SetScriptGlobal(second.context(), kAppGlobalName, *app);
  second.Eval("var mine = 0; dapp.putObj('cart', {getTotal: function () { mine++; return 9; }});");
  EXPECT_EQ(JsonToText(Deliver("CART", "CART.getTotal", {}, 2)), R"({"call":2,"result":null})");
  EXPECT_EQ(second.Text("mine"), "0");
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace duvo3::testing

namespace duvo3 {
namespace {

// Two instances of one application count their browsers alike; a getter's result filed by
// the other instance's owner must never answer this instance's caller.
TEST(CustomFunctionReplyKeyTest, TheKeyCarriesTheHostInstance) {
  std::string& instance = HostInstanceId();
  const std::string saved = instance;
  instance = "1001";
  const std::string first = CustomFunctionReplyKey("CART.getTotal", 8);
  instance = "1002";
  const std::string second = CustomFunctionReplyKey("CART.getTotal", 8);
  instance = saved;
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind("CART.getTotal8", 0), 0u) << first;
  EXPECT_NE(CustomFunctionReplyKey("CART.getTotal", 8), CustomFunctionReplyKey("CART.getTotal", 81));
}

}  // namespace
}  // namespace duvo3
