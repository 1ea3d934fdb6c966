/*
 * Checks how each kind of object message lays out its JSON argument list. The list starts with the
 * kind word and the waits flag, then the kind's object names, then the call's own arguments. The
 * tests also cover how sequences are given to waiting messages and that the wire form round-trips.
 * They finish with the helpers that build message names from method and callback names.
 */
#include "lib/messaging/object_message.h"

#include <gtest/gtest.h>

#include "lib/base/text.h"

namespace duvo3 {
namespace {

struct LayoutCase {
  ObjectMessage message;
  const char* arguments;  // the whole list as JSON text
  const char* objectName;
  const char* windowName;
  // Index in arguments where the call's own arguments begin, after the kind word, the flag and any
  // names.
  Json::ArrayIndex first;
};

TEST(ObjectMessageTest, ArgumentLayoutOfEachKind) {
  // The kinds put different numbers of names after the flag: app none, win and tray one, page and
  // iepage an object and a window name. That places the first argument at 2, 3 or 4.
  const LayoutCase cases[] = {
      {ObjectMessage::ForApp("GetCookie", false).Add("url").Add(2), R"(["app",false,"url",2])", "",
       "", 2},
      {ObjectMessage::ForWin("Move", false, "w").Add(10), R"(["win",false,"w",10])", "w", "", 3},
      {ObjectMessage::ForPage("CanGoBack", false, "p", "w").Add("x"),
       R"(["page",false,"p","w","x"])", "p", "w", 4},
      {ObjectMessage::ForIePage("Go", false, "ie", "w").Add("x"), R"(["iepage",false,"ie","w","x"])",
       "ie", "w", 4},
      {ObjectMessage::ForTray("SetIcon", false, "t").Add("x"), R"(["tray",false,"t","x"])", "t", "",
       3},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(c.message.ArgumentsText(), c.arguments);
    EXPECT_EQ(c.message.ObjectName(), c.objectName);
    EXPECT_EQ(c.message.WindowName(), c.windowName);
    EXPECT_EQ(c.message.FirstArgumentIndex(), c.first);
    // Argument counts from FirstArgumentIndex, and an index past the end of the list gives null
    // rather than failing.
    EXPECT_EQ(c.message.Argument(0), c.message.arguments[c.first]);
    EXPECT_TRUE(c.message.Argument(5).isNull());
    EXPECT_FALSE(c.message.Waits());
    // A message that does not wait keeps sequence 0.
    EXPECT_EQ(c.message.sequence, 0u);
  }
}

TEST(ObjectMessageTest, WaitingMessagesGetTheirOwnSequence) {
  const ObjectMessage a = ObjectMessage::ForApp("GetCookie", true);
  const ObjectMessage b = ObjectMessage::ForPage("Source", true, "p", "w");
  EXPECT_TRUE(a.Waits());
  EXPECT_NE(a.sequence, 0u);
  EXPECT_NE(b.sequence, 0u);
  // Each waiting message gets its own sequence, whatever its kind.
  EXPECT_NE(a.sequence, b.sequence);
}

TEST(ObjectMessageTest, WireFormRoundTripsAndRejectsNonLists) {
  const ObjectMessage sent = ObjectMessage::ForPage("Text", true, "p", "w").Add(Json::Value());
  // FromWire rebuilds a message from its name, its argument text and its sequence.
  const auto received = ObjectMessage::FromWire(sent.name, sent.ArgumentsText(), sent.sequence);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->name, "Text");
  EXPECT_EQ(received->arguments, sent.arguments);
  EXPECT_EQ(received->sequence, sent.sequence);
  EXPECT_EQ(received->WindowName(), "w");

  // Only a JSON array is accepted; an object, empty text or a bare number gives no message.
  EXPECT_FALSE(ObjectMessage::FromWire("X", R"({"a":1})", 0));
  EXPECT_FALSE(ObjectMessage::FromWire("X", "", 0));
  EXPECT_FALSE(ObjectMessage::FromWire("X", "12", 0));
  // A list too short for its kind reads as empty names and null arguments.
  const auto shortList = ObjectMessage::FromWire("X", R"(["page"])", 0);
  ASSERT_TRUE(shortList);
  EXPECT_EQ(shortList->ObjectName(), "");
  EXPECT_FALSE(shortList->Waits());
  EXPECT_TRUE(shortList->Argument(0).isNull());
}

TEST(ObjectMessageTest, MessageNames) {
  // Method names get an upper-case first letter, and an empty name stays empty; callbacks and
  // continuations get a fixed prefix instead.
  EXPECT_EQ(MethodMessageName("getCookie"), "GetCookie");
  EXPECT_EQ(MethodMessageName("createWin"), "CreateWin");
  EXPECT_EQ(MethodMessageName("Already"), "Already");
  EXPECT_EQ(MethodMessageName(""), "");
  EXPECT_EQ(CallbackMessageName("OnTitleChange"), "Callback_OnTitleChange");
  EXPECT_EQ(ContinueMessageName("OnCloseQuery"), "Continue_OnCloseQuery");
}

}  // namespace
}  // namespace duvo3
