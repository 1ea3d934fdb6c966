// The kind vocabulary refuses what it does not know: a kind that was never added has no word
// (so no message of it can be made), and no value or word can be added twice.
#include "lib/messaging/object_kind.h"

#include <gtest/gtest.h>

#include "lib/base/error.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {
namespace {

// Values far above the listed kinds, used by this file alone (added kinds live for the process).
constexpr ObjectKind kNeverAdded = static_cast<ObjectKind>(240);
constexpr ObjectKind kSprocket = static_cast<ObjectKind>(241);
constexpr ObjectKind kSecondTry = static_cast<ObjectKind>(242);

TEST(ObjectKindTest, AKindNobodyAddedHasNoWordAndNoMessage) {
  EXPECT_THROW(KindWord(kNeverAdded), Error);
  // Above all it is never taken for the application.
  EXPECT_THROW(ObjectMessage::To({kNeverAdded, "n", {}}, "Spin", false), Error);
  EXPECT_FALSE(KindFromWord("gizmo"));
  EXPECT_FALSE(KindFromWord(""));
  // A message under a word no kind has addresses nothing.
  const auto received = ObjectMessage::FromWire("Spin", R"(["gizmo",false,"n"])", 0);
  ASSERT_TRUE(received);
  EXPECT_FALSE(received->Address());
}

TEST(ObjectKindTest, EveryListedKindKeepsItsOwnWord) {
  for (ObjectKind kind : kAllObjectKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_EQ(KindFromWord(KindWord(kind)), kind);
  }
  EXPECT_STREQ(KindWord(ObjectKind::kApp), "app");
  EXPECT_STREQ(KindWord(ObjectKind::kXls), "xls");
}

TEST(ObjectKindTest, AddingRefusesATakenValueOrWordAndKeepsNothingOfARefusal) {
  struct Refused {
    ObjectKind kind;
    const char* word;
    const char* why;
  };
  const Refused refused[] = {
      {ObjectKind::kTray, "sprocket", "a listed kind's value"},
      {ObjectKind::kApp, "sprocket", "the application's value"},
      {kSecondTry, "tray", "a listed kind's word"},
      {kSecondTry, "app", "the application's word"},
      {kSecondTry, "", "no word"},
      {kSecondTry, nullptr, "no word at all"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.why);
    EXPECT_THROW(AddObjectKind(r.kind, r.word), Error);
  }
  EXPECT_STREQ(KindWord(ObjectKind::kTray), "tray");
  EXPECT_THROW(KindWord(kSecondTry), Error);
  EXPECT_FALSE(KindFromWord("sprocket"));

  AddObjectKind(kSprocket, "sprocket");
  EXPECT_STREQ(KindWord(kSprocket), "sprocket");
  EXPECT_EQ(KindFromWord("sprocket"), kSprocket);
  const ObjectMessage message = ObjectMessage::To({kSprocket, "s1", {}}, "Spin", false);
  EXPECT_EQ(message.ArgumentsText(), R"(["sprocket",false,"s1"])");
  EXPECT_EQ(message.Address(), (ObjectAddress{kSprocket, "s1", {}}));

  // Once added, neither its value nor its word can be had again, not even for the same pair.
  EXPECT_THROW(AddObjectKind(kSprocket, "cog"), Error);
  EXPECT_THROW(AddObjectKind(kSecondTry, "sprocket"), Error);
  EXPECT_THROW(AddObjectKind(kSprocket, "sprocket"), Error);
  EXPECT_STREQ(KindWord(kSprocket), "sprocket");
  EXPECT_THROW(KindWord(kSecondTry), Error);
  EXPECT_FALSE(KindFromWord("cog"));
}

}  // namespace
}  // namespace duvo3
