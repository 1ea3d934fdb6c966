#include "lib/messaging/request_schema.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "lib/base/error.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

using I = RequestItem;

// A small table of the shapes rows take: fixed items, optional last items, further items.
const std::vector<RequestSchema>& Rows() {
  static const std::vector<RequestSchema> rows = {
      {"Open", ReplyRule::kNoReply, {{"url", I::kText}, {"front", I::kBool}, {"frame", I::kFrameId}}},
      {"Ask", ReplyRule::kAnsweredNow, {{"caller", I::kInt}}},
      {"Balloon", ReplyRule::kNoReply, {{"text", I::kText}, {"timeout", I::kInt}, {"title", I::kText}}, 3},
      {"Raise", ReplyRule::kNoReply, {{"event", I::kText}}, 0, I::kText},
      {"Put", ReplyRule::kNoReply, {{"handle", I::kNumber}, {"value", I::kAny}, {"json", I::kJsonText}}},
      {"Continue_OnGo", ReplyRule::kNoReply, {{"url", I::kText}}},
  };
  return rows;
}

ObjectMessage Message(const char* name, bool wait, const char* items) {
  ObjectMessage message = ObjectMessage::ForWin(name, wait, "w");
  for (const Json::Value& item : ParseJsonText(items)) message.Add(item);
  return message;
}

struct MismatchCase {
  const char* name;
  bool wait;
  const char* items;
  bool fits;
};

TEST(RequestSchemaTest, AMessageFitsOnlyItsRowsCountKindsAndReplyRule) {
  const MismatchCase cases[] = {
      {"Open", false, R"(["u", true, 5])", true},
      {"Open", false, R"(["u", true])", false},           // an item missing
      {"Open", false, R"(["u", true, 5, 6])", false},     // one too many
      {"Open", false, R"(["u", 1, 5])", false},           // a number for a bool
      {"Open", false, R"(["u", true, -5])", false},       // a frame id is never negative
      {"Open", true, R"(["u", true, 5])", false},         // waits where nobody answers
      {"Ask", true, R"([9])", true},
      {"Ask", false, R"([9])", false},                    // an answer nobody reads
      {"Ask", true, R"([9.5])", false},
      {"Balloon", false, R"([])", true},                  // the optional items may all go
      {"Balloon", false, R"(["t", 3])", true},
      {"Balloon", false, R"(["t", 3, "x", 4])", false},
      {"Balloon", false, R"([3])", false},
      {"Raise", false, R"(["e"])", true},
      {"Raise", false, R"(["e", "a", "b", "c"])", true},
      {"Raise", false, R"(["e", "a", 2])", false},        // further items keep their kind
      {"Raise", false, R"([])", false},
      {"Put", false, R"([1.5, null, "{}"])", true},
      {"Put", false, R"(["1", null, "{}"])", false},
      {"Put", false, R"([1, null, {}])", false},          // JSON travels as its text
      {"Continue_OnGo", false, R"(["u"])", true},
      {"Continue_OnStop", false, R"(["u"])", false},     // a decision of its own has no row
      {"Close", false, R"([])", false},
  };
  for (const MismatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.items);
    const ObjectMessage message = Message(c.name, c.wait, c.items);
    EXPECT_EQ(RequestMismatch(Rows(), message).empty(), c.fits) << RequestMismatch(Rows(), message);
    if (c.fits) {
      EXPECT_NO_THROW(CheckRequest(Rows(), message));
    } else {
      EXPECT_THROW(CheckRequest(Rows(), message), Error);
    }
  }
}

TEST(RequestSchemaTest, ItemsAreReadByTheirRowsNames) {
  const ObjectMessage open = Message("Open", false, R"(["u", true, 12345678901])");
  const RequestItems in(Rows(), open);
  EXPECT_EQ(in.Text("url"), "u");
  EXPECT_TRUE(in.Flag("front"));
  EXPECT_EQ(in.FrameId("frame"), 12345678901u);
  // Of another kind or missing: the empty value of the reader's type.
  EXPECT_EQ(in.Text("front"), "");
  EXPECT_EQ(in.Int("url"), 0);
  EXPECT_EQ(in.Int("frame"), 0);  // beyond 32 bits
  // A name the row does not have is a fault of the program.
  EXPECT_THROW(in.Text("title"), Error);

  const ObjectMessage balloon = Message("Balloon", false, R"(["t", 1])");
  const RequestItems some(Rows(), balloon);
  EXPECT_TRUE(some.Has("text"));
  EXPECT_TRUE(some.Has("timeout"));
  EXPECT_FALSE(some.Has("title"));
  EXPECT_EQ(some.Int("timeout"), 1);
  EXPECT_TRUE(some.Further().empty());

  const ObjectMessage raise = Message("Raise", false, R"(["e", "a", "b"])");
  EXPECT_EQ(JsonToText(RequestItems(Rows(), raise).Further()), R"(["a","b"])");

  // A flag is also a non-zero number.
  EXPECT_TRUE(RequestItems(Rows(), Message("Open", false, R"(["u", 2, 1])")).Flag("front"));
  EXPECT_FALSE(RequestItems(Rows(), Message("Open", false, R"(["u", 0, 1])")).Flag("front"));

  // A message the table has no row for is read by nobody.
  EXPECT_THROW(RequestItems(Rows(), Message("Close", false, "[]")), Error);
}

}  // namespace
}  // namespace duvo3
