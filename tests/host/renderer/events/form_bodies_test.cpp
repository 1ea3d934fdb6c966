// What the web process tells the host of a submitted form: the fields go whole while they cost
// no more than the bound, each its texts and a fixed cost besides, and not at all past it, so
// that a flood of empty fields costs the host nothing. Run on a standalone context whose form
// and entry list stand in for the engine's.
#include "host/renderer/events/form_bodies.h"

#include <jsc/jsc.h>

#include <array>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/messaging/form_body_message.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_test_context.h"

namespace duvo3 {
namespace {

// A form element and an entry list as the engine gives them to a "formdata" listener.
constexpr const char kFakeForm[] = R"JS(
  function HTMLFormElement() {}
  Object.defineProperty(HTMLFormElement.prototype, 'action', {get: function () { return 'http://h/post'; }});
  Object.defineProperty(HTMLFormElement.prototype, 'enctype', {get: function () { return 'text/plain'; }});
  function FormData(entries) { this.entries = entries; }
  FormData.prototype.forEach = function (visit) {
    this.entries.forEach(function (entry) { visit(entry[1], entry[0]); });
  };
  function formEvent(entries) {
    return {type: 'formdata', target: new HTMLFormElement(), formData: new FormData(entries)};
  }
)JS";

std::optional<std::array<std::string, 3>> Told(JSCContext* context, const std::string& entries) {
  GRef<JSCValue> event = testing::EvalInContext(context, "formEvent(" + entries + ")");
  return PostedFormTexts(event.get());
}

TEST(FormBodiesTest, FieldsGoWholeUpToTheBoundWithAFixedCostEach) {
  GRef<JSCContext> context(jsc_context_new());
  testing::EvalInContext(context.get(), kFakeForm);
  const int bound = kFormFieldsBound;
  const int cost = kFormFieldCost;
  const std::string most = std::to_string(bound / cost);
  const struct {
    const char* what;
    std::string entries;
    // The fields' text, or how many empty fields it lists.
    std::string fields;
    int emptyFields = -1;
  } cases[] = {
      {"a few fields", R"([['a', '1'], ['b', 'two']])", R"([["a","1",false,""],["b","two",false,""]])"},
      {"two fields at the bound",
       "[['big', 'x'.repeat(" + std::to_string(bound - 2 * cost - 5) + ")], ['n', 'v']]", "", -1},
      {"one character over it",
       "[['big', 'x'.repeat(" + std::to_string(bound - 2 * cost - 4) + ")], ['n', 'v']]", "null"},
      {"as many empty fields as the bound holds",
       "Array.from({length: " + most + "}, function () { return ['', '']; })", "", bound / cost},
      {"one empty field more", "Array.from({length: " + most + " + 1}, function () { return ['', '']; })",
       "null"},
      // A page's formdata listener adding empty fields without end.
      {"300,000 empty fields", "Array.from({length: 300000}, function () { return ['', '']; })", "null"},
  };
  for (const auto& row : cases) {
    std::optional<std::array<std::string, 3>> told = Told(context.get(), row.entries);
    ASSERT_TRUE(told) << row.what;
    EXPECT_EQ((*told)[0], "http://h/post") << row.what;
    EXPECT_EQ((*told)[1], "text/plain") << row.what;
    if (row.emptyFields >= 0) {
      std::string expected = "[";
      for (int i = 0; i < row.emptyFields; ++i) expected += i == 0 ? R"(["","",false,""])" : R"(,["","",false,""])";
      EXPECT_TRUE((*told)[2] == expected + "]") << row.what << ": " << (*told)[2].substr(0, 80);
    } else if (!row.fields.empty()) {
      EXPECT_EQ((*told)[2], row.fields) << row.what;
    } else {
      EXPECT_NE((*told)[2], "null") << row.what;
      EXPECT_EQ((*told)[2].substr(0, 8), R"([["big",)") << row.what;
    }
  }
}

}  // namespace
}  // namespace duvo3
