// Calling a function of an object that another page shared: what the call sends, how its
// arguments travel, how a getter waits for the owner's result, and the owner in this process.
#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "host/common/app_settings.h"
#include "host/renderer/api/custom_function_call.h"
#include "host/renderer/api/custom_function_handler.h"
#include "lib/script/script_function.h"

namespace duvo3::testing {
namespace {

constexpr int kRemoteOwner = 99;  // a browser whose page lives in another process

class CustomFunctionsTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    StartApp();
    // The host and the owner's process in one: a getter's result is filed as soon as the call
    // is sent, when the test has one to give.
    SetPeerTransport(std::make_shared<DirectTransport>([this](const PeerDelivery& delivery) {
      sent.push_back(delivery);
      const Json::Value& items = delivery.message.arguments;
      if (!answer || delivery.message.name != kCallCustomFuncMessage) return;
      Json::Value reply(Json::objectValue);
      reply["data"][kCustomFunctionResultMember] = *answer;
      reply["data"][kCustomFunctionCallMember] = Json::UInt64(delivery.message.sequence);
      ReplyStorePut(CustomFunctionReplyKey(items[3].asString(), items[4].asInt()), reply);
    }));
  }

  // CART as a page of another process shared it.
  void ShareRemoteCart() {
    Json::Value data(Json::objectValue);
    data["getTotal"] = "app_function_getTotal";
    data["add"] = "app_function_add";
    data["browserId"] = kRemoteOwner;
    data["AppCustomObjName"] = "CART";
    Json::Value record(Json::objectValue);
    record["name"] = "CART";
    record["data"] = data;
    ASSERT_TRUE(RegistryPut(kRegistryKindCustomObj, record));
    page->Eval("var cart = dapp.getObj('cart');");
  }

  // A stand-in function of the given name on the page's global object.
  void DefineStub(TestPage& on, const std::string& global, const std::string& name) {
    GRef<JSCValue> stub = NewScriptFunction(on.context(), name, app->customFunctionHandler());
    GRef<JSCValue> object(jsc_context_get_global_object(on.context()));
    jsc_value_object_set_property(object.get(), global.c_str(), stub.get());
  }

  // The names in the shared-object store that begin with `prefix` (upper-cased as stored).
  std::vector<std::string> StoredNames(const std::string& prefix) {
    std::vector<std::string> names;
    const Json::Value map = RegistryGet(kRegistryKindApp, ProcessSettings().app_name)["customObjMap"];
    for (const std::string& name : map.getMemberNames()) {
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  static long long Millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  }

  // A getter's polls end 2300 ms after its call. Bounds that hold on a busy machine: a call
  // that returns at once takes well under a second, where an unanswered call that wrongly
  // polled would take the whole 2300 ms; an unanswered getter that never stopped polling
  // would pass the upper bound.
  static constexpr long long kAtOnceMs = 1000;
  static constexpr long long kPollsEndMs = 2290;
  static constexpr long long kPollsEndedLongAgoMs = 10000;

  std::optional<Json::Value> answer;
};

TEST_F(CustomFunctionsTest, GetterWaitsForTheOwnersResultOtherFunctionsReturnAtOnce) {
  ShareRemoteCart();
  answer = Json::Value(5);
  EXPECT_EQ(page->Text("cart.getTotal()"), "5");
  ASSERT_EQ(sent.size(), 1u);
  const PeerDelivery& getter = sent.back();
  EXPECT_EQ(getter.target, PeerProcess::kBrowser);
  EXPECT_EQ(getter.browserId, kAppBrowser);
  EXPECT_EQ(getter.message.name, "CallCustomFunc");
  EXPECT_EQ(JsonToText(getter.message.arguments), R"(["app",false,"CART","CART.getTotal",7])");
  EXPECT_NE(getter.message.sequence, 0u);
  // Taken: nothing is left for the next call.
  EXPECT_TRUE(ReplyStoreTake(CustomFunctionReplyKey("CART.getTotal", 7)).isNull());

  answer.reset();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(page->Text("cart.add(3) === null"), "true");
  EXPECT_LT(Millis(std::chrono::steady_clock::now() - start), kAtOnceMs);
  EXPECT_EQ(JsonToText(sent.back().message.arguments), R"(["app",false,"CART","CART.add",7,"3"])");
  EXPECT_EQ(sent.back().message.sequence, 0u);
}

TEST_F(CustomFunctionsTest, ArgumentsTravelAsTheirJsonTexts) {
  ShareRemoteCart();
  struct Case {
    const char* argument;
    Json::Value item;
  } cases[] = {
      {"3", "3"},
      {"2.5", "2.5"},
      {"'text'", "text"},
      {"true", "true"},
      {"({a: 1, b: [true, 'x']})", R"({"a":1,"b":[true,"x"]})"},
      {"[1, undefined, 'a']", R"([1,"a"])"},
      {"null", ""},
      {"undefined", ""},
      // A DOM event object is not sent.
      {"({type: 'click', preventDefault: function () {}})", Json::Value()},
      {"Object.create({preventDefault: 1})", Json::Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    sent.clear();
    page->Eval(std::string("cart.add(") + c.argument + ")");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.arguments[5], c.item);
  }
  EXPECT_TRUE(StoredNames("CUS_TEMP_").empty());
  sent.clear();
  page->Eval("cart.add(1, 'two', null)");
  EXPECT_EQ(JsonToText(sent.back().message.arguments),
            R"(["app",false,"CART","CART.add",7,"1","two",""])");
}

TEST_F(CustomFunctionsTest, FunctionArgumentsAreSharedForTheOwnerToCallBack) {
  ShareRemoteCart();
  page->Eval("cart.add(function (x) { return x; }, {done: function () {}, n: 2})");
  ASSERT_EQ(sent.size(), 1u);
  const Json::Value callback = ParseJsonText(sent[0].message.arguments[5].asString());
  const Json::Value holder = ParseJsonText(sent[0].message.arguments[6].asString());
  const std::string callbackName = callback["AppCustomObjName"].asString();
  const std::string holderName = holder["AppCustomObjName"].asString();
  EXPECT_TRUE(std::regex_match(callbackName, std::regex("cus_temp_func_[0-9A-Fa-f]{32}"))) << callbackName;
  EXPECT_TRUE(std::regex_match(holderName, std::regex("cus_temp_obj_[0-9A-Fa-f]{32}"))) << holderName;
  EXPECT_EQ(callback["is_cus_function"].asString(), "true");
  EXPECT_EQ(holder["done"].asString(), "app_function_done");
  EXPECT_EQ(holder["n"].asInt(), 2);
  // Registered for this page, which the host will route the call-backs to.
  EXPECT_EQ(StoredNames("CUS_TEMP_").size(), 2u);
  EXPECT_EQ(CustomObjectStore::OwnerBrowserId(callbackName), kAppBrowser);
  EXPECT_EQ(CustomObjectStore::OwnerBrowserId(holderName), kAppBrowser);
}

TEST_F(CustomFunctionsTest, NamesWithoutObjectOrFunctionSendNothing) {
  struct Case {
    const char* name;
    const char* sentItems;  // "" when nothing is sent
  } cases[] = {
      {"", ""},
      {".getX", ""},
      {"SOLO", R"(["app",false,"SOLO","SOLO",7])"},
      {"CART.a..b", R"(["app",false,"CART","CART.a..b",7])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    DefineStub(*page, "stub", c.name);
    EXPECT_EQ(page->Text("stub() === null"), "true");
    if (std::string(c.sentItems).empty()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(JsonToText(sent[0].message.arguments), c.sentItems);
    }
  }
}

TEST_F(CustomFunctionsTest, UnansweredGetterGivesNullAfterItsPollsAndDropsStaleReplies) {
  ShareRemoteCart();
  // The late answer to an earlier call that gave up.
  Json::Value stale(Json::objectValue);
  stale["data"][kCustomFunctionResultMember] = 1;
  stale["data"][kCustomFunctionCallMember] = Json::UInt64(1);
  ASSERT_TRUE(ReplyStorePut(CustomFunctionReplyKey("CART.getTotal", 7), stale));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(page->Text("cart.getTotal() === null"), "true");
  const long long elapsed = Millis(std::chrono::steady_clock::now() - start);
  EXPECT_GE(elapsed, kPollsEndMs);
  EXPECT_LT(elapsed, kPollsEndedLongAgoMs);
  EXPECT_TRUE(ReplyStoreTake(CustomFunctionReplyKey("CART.getTotal", 7)).isNull());
}

TEST_F(CustomFunctionsTest, FailedSendThrows) {
  ShareRemoteCart();
  SetPeerTransport(nullptr);
  EXPECT_EQ(page->Thrown("cart.add(1)"), kCustomFunctionCallFailed);
  EXPECT_EQ(page->Thrown("cart.getTotal()"), kCustomFunctionCallFailed);
}

TEST_F(CustomFunctionsTest, OwnerInThisProcessIsCalledAtOnceAndInOrder) {
  page->Eval("var total = 5; var seen = [];"
             "dapp.putObj('cart', {getTotal: function () { return total; },"
             "  add: function (x) { total += Number(x); seen.push(typeof x); },"
             "  onReady: function (done) { done('ready ' + total); },"
             "  getInfo: function () { return {total: total, tags: ['a']}; },"
             "  getBroken: function () { throw new Error('owner fails'); },"
             "  getDeep: function () { var d = {}; for (var i = 0; i < 5000; ++i) d = {next: d}; return d; },"
             "  getHalf: function () { return {a: 1, get b() { throw new Error('no b'); }}; }});");
  TestPage second(kOtherBrowser, page->machine());
  SetScriptGlobal(second.context(), kAppGlobalName, *app);
  second.Eval("var cart = dapp.getObj('cart'); var got = '';");

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Text("cart.getTotal()"), "5");
  EXPECT_EQ(second.Text("cart.add(3) === null"), "true");
  EXPECT_EQ(second.Text("cart.getTotal()"), "8");
  second.Eval("cart.onReady(function (text) { got = text; })");
  EXPECT_EQ(second.Text("got"), "ready 8");
  EXPECT_EQ(second.Text("JSON.stringify(cart.getInfo())"), R"({"tags":["a"],"total":8})");
  EXPECT_EQ(second.Text("cart.getBroken() === null"), "true");
  // A result the reply store could not hold whole is no result: never part of one.
  EXPECT_EQ(second.Text("cart.getDeep() === null"), "true");
  EXPECT_EQ(second.Text("cart.getHalf() === null"), "true");
  EXPECT_LT(Millis(std::chrono::steady_clock::now() - start), kAtOnceMs);
  // Arguments arrive as the owner's process would get them from a message.
  EXPECT_EQ(page->Text("seen.join()"), "string");
  EXPECT_TRUE(sent.empty());
  // The call-back was shared like any other, for the calling page.
  ASSERT_EQ(StoredNames("CUS_TEMP_FUNC_").size(), 1u);
  EXPECT_EQ(CustomObjectStore::OwnerBrowserId(StoredNames("CUS_TEMP_FUNC_")[0]), kOtherBrowser);
}

TEST_F(CustomFunctionsTest, SharedObjectHandedToItsOwnFunctionIsNotRegisteredAgain) {
  page->Eval("var kinds = []; var cart = {add: function (x) { kinds.push(typeof x); }};"
             "dapp.putObj('cart', cart);");
  DefineStub(*page, "stubAdd", "CART.add");
  page->Eval("stubAdd(dapp.getObj('cart'))");
  EXPECT_TRUE(StoredNames("CUS_TEMP_").empty());
  page->Eval("stubAdd({other: function () {}})");
  EXPECT_EQ(StoredNames("CUS_TEMP_OBJ_").size(), 1u);
  EXPECT_EQ(page->Text("kinds.join()"), "object,object");
}

}  // namespace
}  // namespace duvo3::testing
