// The shared-value store behind putObj/getObj/removeObj and putStr/getStr/removeStr: one
// namespace of upper-cased names, the owner's live value, the other pages' copies.
#include <fstream>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "host/renderer/api/app_methods.h"
#include "lib/base/text.h"
#include "lib/script/script_function.h"

namespace duvo3::testing {
namespace {

using SharedValuesTest = DappTest;

TEST_F(SharedValuesTest, PutStrTurnsEachKindOfValueIntoText) {
  StartApp();
  struct Case {
    const char* value;
    const char* stored;
  } cases[] = {
      {"2.5", "2.5"},          {"1/3", "0.333333"},     {"null", ""},
      {"true", "true"},        {"false", "false"},      {"42", "42"},
      {"-7", "-7"},            {"'text'", "text"},      {"''", ""},
      {"undefined", ""},       {"({a: 1})", ""},        {"[1, 2]", ""},
      {"(function () {})", ""}, {"1e21", "1e+21"},      {"2147483648", "2.14748e+09"},
      {"-0", "-0"},            {"123456.7", "123457"},  {"0.0001", "0.0001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(page->Text(std::string("dapp.putStr('k', ") + c.value + ")"), "true");
    EXPECT_EQ(page->Text("dapp.getStr('k')"), c.stored);
  }
}

// A process-wide C++ locale with a decimal comma and digit grouping, as a desktop session
// may bring; no installed system locale is needed for it.
struct CommaNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(SharedValuesTest, NumbersAreWrittenTheSameWhateverTheProcessLocale) {
  StartApp();
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
  page->Eval("dapp.putStr('n', 2.5); dapp.putStr('big', 1234567); dapp.putStr('r', 123456.7);");
  std::locale::global(previous);
  EXPECT_EQ(page->Text("dapp.getStr('n')"), "2.5");
  EXPECT_EQ(page->Text("dapp.getStr('big')"), "1234567");
  EXPECT_EQ(page->Text("dapp.getStr('r')"), "123457");
}

TEST_F(SharedValuesTest, ValuesPutInOneContextAreReadInAnother) {
  StartApp();
  TestPage& second = OtherPage();
  EXPECT_EQ(page->Text("dapp.putStr('greeting', 'hello')"), "true");
  EXPECT_EQ(second.Text("dapp.getStr('GREETING')"), "hello");
  page->Eval("dapp.putObj('cart', {items: [1, 2], total: 3})");
  EXPECT_EQ(second.Text("JSON.stringify(dapp.getObj('Cart').items)"), "[1,2]");
  EXPECT_EQ(second.Text("dapp.removeStr('greeting')"), "true");
  EXPECT_EQ(page->Text("dapp.getStr('greeting')"), "");
}

TEST_F(SharedValuesTest, OwnerGetsItsLiveObjectAndOthersACopyWithStubs) {
  StartApp();
  TestPage& second = OtherPage();
  page->Eval("var cart = {n: 1, add: function (x) { return x; }}; dapp.putObj('cart', cart);");
  // The names cart, CART and Cart are one name.
  EXPECT_EQ(page->Text("dapp.getObj('CART') === cart"), "true");
  EXPECT_EQ(page->Text("dapp.getObj('Cart') === cart"), "true");

  const Json::Value record = RegistryGet(kRegistryKindCustomObj, "CART");
  EXPECT_EQ(record["browserId"].asInt(), kAppBrowser);
  EXPECT_EQ(record["AppCustomObjName"].asString(), "CART");
  EXPECT_EQ(record["add"].asString(), "app_function_add");

  second.Eval("var copy = dapp.getObj('cart')");
  EXPECT_EQ(second.Text("copy.n"), "1");
  EXPECT_EQ(second.Text("copy.browserId"), std::to_string(kAppBrowser));
  EXPECT_EQ(second.Text("typeof copy.add"), "function");
  EXPECT_EQ(second.Text("'AppCustomObjName' in copy"), "false");
  // A function that is no getter answers null.
  EXPECT_EQ(second.Text("copy.add(1) === null"), "true");
}

TEST_F(SharedValuesTest, WhatIsStoredDependsOnTheKindOfValue) {
  StartApp();
  TestPage& second = OtherPage();
  page->Eval("var list = [1, 'two']; dapp.putObj('list', list); dapp.putObj('nothing', null);"
             " dapp.putObj('num', 5); dapp.putObj('real', 2.5); dapp.putObj('flag', true);"
             " dapp.putObj('word', 'w'); var empty = {}; dapp.putObj('empty', empty);"
             " dapp.putObj('fn', function () {});");
  // Arrays and scalars are stored as they are; null and functions carry the owner's marks.
  EXPECT_TRUE(RegistryGet(kRegistryKindCustomObj, "LIST").isArray());
  EXPECT_TRUE(RegistryGet(kRegistryKindCustomObj, "NUM").isInt());
  EXPECT_EQ(RegistryGet(kRegistryKindCustomObj, "NOTHING")["browserId"].asInt(), kAppBrowser);
  EXPECT_EQ(RegistryGet(kRegistryKindCustomObj, "FN")["is_cus_function"].asString(), "true");

  EXPECT_EQ(page->Text("dapp.getObj('list') === list"), "true");
  EXPECT_EQ(second.Text("JSON.stringify(dapp.getObj('list'))"), R"([1,"two"])");
  EXPECT_EQ(second.Text("[dapp.getObj('num'), dapp.getObj('real'), dapp.getObj('flag'),"
                        " dapp.getObj('word')].join()"),
            "5,2.5,true,w");
  EXPECT_EQ(second.Text("typeof dapp.getObj('fn')"), "function");
  // An empty object is not worth handing back live: the owner gets it rebuilt.
  EXPECT_EQ(page->Text("dapp.getObj('empty') === empty"), "false");
  EXPECT_EQ(page->Text("typeof dapp.getObj('empty')"), "object");
  EXPECT_EQ(page->Text("dapp.getObj('never') === null"), "true");
  EXPECT_EQ(page->Text("dapp.getStr('never')"), "");
  // Integers a script number cannot hold exactly are not handed out; numbers are no texts.
  for (const Json::Value& big : {Json::Value(Json::Int64(1) << 40), Json::Value(Json::UInt64(~0ull))}) {
    Json::Value record(Json::objectValue);
    record["name"] = "BIG";
    record["data"] = big;
    ASSERT_TRUE(RegistryPut(kRegistryKindCustomObj, record));
    EXPECT_EQ(second.Text("dapp.getObj('big') === null"), "true");
    EXPECT_EQ(second.Thrown("dapp.getStr('big')"), kFunctionCallError);
  }
}

TEST_F(SharedValuesTest, TextsAndObjectsShareOneNamespace) {
  StartApp();
  TestPage& second = OtherPage();
  page->Eval("var mine = {a: 1}; dapp.putObj('x', mine);");
  // getStr of an object is not a text.
  EXPECT_EQ(page->Thrown("dapp.getStr('x')"), kFunctionCallError);
  page->Eval("dapp.putStr('x', 'now text')");
  EXPECT_EQ(second.Text("dapp.getObj('x')"), "now text");
  EXPECT_EQ(second.Text("dapp.getStr('x')"), "now text");
  // The owner still holds its object.
  EXPECT_EQ(page->Text("dapp.getObj('x') === mine"), "true");
  // A stored bool reads as text.
  page->Eval("dapp.putObj('b', false)");
  EXPECT_EQ(second.Text("dapp.getStr('b')"), "false");
}

TEST_F(SharedValuesTest, RemovalByAnotherPageLeavesTheOwnersLiveValue) {
  StartApp();
  TestPage& second = OtherPage();
  page->Eval("var mine = {a: 1}; dapp.putObj('x', mine);");
  EXPECT_EQ(second.Text("dapp.removeObj('x')"), "true");
  EXPECT_EQ(second.Text("dapp.getObj('x') === null"), "true");
  EXPECT_EQ(page->Text("dapp.getObj('x') === mine"), "true");
  // The owner's removal drops its own value too.
  EXPECT_EQ(page->Text("dapp.removeObj('x')"), "true");
  EXPECT_EQ(page->Text("dapp.getObj('x') === null"), "true");
  // Removing a name never stored succeeds.
  EXPECT_EQ(page->Text("[dapp.removeObj('none'), dapp.removeStr('none')].join()"), "true,true");
  EXPECT_TRUE(sent.empty());
}

TEST_F(SharedValuesTest, ValuesTheStoreCannotHoldWholeAreRefusedAndStoreNothing) {
  StartApp();
  TestPage& second = OtherPage();
  page->Eval("var sentinel = {k: 'kept'}; dapp.putObj('x', sentinel); dapp.putStr('zzz', 'last');");
  const std::string before = JsonToText(RegistryGet(kRegistryKindApp, ""));
  const std::string name = second.Text("dapp.name");
  ASSERT_NE(name, "null");
  const char* refused[] = {
      // whole it fits the conversion; inside the document it is nested past the reader's limit
      "(function () { var d = {}; for (var i = 1; i < 999; ++i) d = {next: d}; return d; })()",
      "(function () { var d = {}; for (var i = 0; i < 5000; ++i) d = {next: d}; return d; })()",
      "({a: 1, get b() { throw new Error('no b'); }})",
      "new Proxy({}, {ownKeys: function () { throw new Error('no keys'); }})",
      "(function () { var a = []; a.length = 1e6; return a; })()",
      "'x'.repeat(1048576)",
  };
  for (const char* value : refused) {
    SCOPED_TRACE(value);
    EXPECT_EQ(page->Text(std::string("dapp.putObj('x', ") + value + ")"), "false");
    // The earlier value stands, for its owner and for the others, and so does the rest.
    EXPECT_EQ(page->Text("dapp.getObj('x') === sentinel"), "true");
    EXPECT_EQ(second.Text("dapp.getObj('x').k"), "kept");
    EXPECT_EQ(second.Text("dapp.getStr('zzz') + ' ' + dapp.name"), "last " + name);
    EXPECT_EQ(JsonToText(RegistryGet(kRegistryKindApp, "")), before);
  }
  // Infinities and NaN are stored as null in their places.
  EXPECT_EQ(page->Text("dapp.putObj('inf', {v: Infinity, w: [NaN, -Infinity, 1]})"), "true");
  EXPECT_EQ(second.Text("JSON.stringify([dapp.getObj('inf').v, dapp.getObj('inf').w])"), "[null,[null,null,1]]");
}

// The peak of this process's resident memory in KB, and its reset to the present.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A text longer than the whole store is refused before anything is made of it: the page's 64 MB
// string is neither converted nor copied (each would take 64 MB more at once).
TEST_F(SharedValuesTest, ATextLongerThanTheStoreIsRefusedWithoutCopyingIt) {
  StartApp();
  page->Eval("dapp.putStr('kept', 'before');");
  page->Eval("var huge = 'x'.repeat(64 * 1048576); huge.charAt(0);");
  ResetPeakResident();
  const long before = PeakResidentKb();
  ASSERT_GT(before, 0);
  EXPECT_EQ(page->Text("dapp.putStr('huge', huge)"), "false");
  EXPECT_LT(PeakResidentKb() - before, 32 * 1024);
  EXPECT_EQ(page->Text("dapp.getStr('kept')"), "before");
  EXPECT_EQ(page->Text("dapp.getStr('huge')"), "");
  // Just under the store's size the text is converted and then found too large for it.
  EXPECT_EQ(page->Text("dapp.putStr('big', 'y'.repeat(1048575))"), "false");
  EXPECT_EQ(page->Text("dapp.putStr('small', 'y'.repeat(1000))"), "true");
}

TEST_F(SharedValuesTest, OwnerOfANameIsReadFromTheRegistry) {
  StartApp();
  page->Eval("dapp.putObj('o', {a: 1}); dapp.putObj('arr', [1]);");
  EXPECT_EQ(CustomObjectStore::OwnerBrowserId("O"), kAppBrowser);
  EXPECT_EQ(CustomObjectStore::OwnerBrowserId("arr"), 0);
  EXPECT_EQ(CustomObjectStore::OwnerBrowserId("none"), std::nullopt);
}

}  // namespace
}  // namespace duvo3::testing
