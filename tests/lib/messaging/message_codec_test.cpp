/*
 * Checks that an object message survives conversion to "(st)" parameters and back, keeping its
 * name, sequence, arguments and layout. Decoding must refuse parameters of another type, a plain
 * string, JSON text that is not an array, or a missing name.
 */
#include "lib/messaging/message_codec.h"

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

TEST(MessageCodecTest, RoundTripKeepsNameArgumentsAndSequence) {
  ObjectMessage message = ObjectMessage::ForPage("GetTitle", true, "page one", "main window");
  // Non-ASCII UTF-8, embedded quotes, a negative number and a null test that the argument text
  // keeps each value exactly.
  message.Add("\xE4\xB8\xAD\xE6\x96\x87 \"quoted\"").Add(Json::Value(-7)).Add(Json::Value());
  // The message waits, so it carries a nonzero sequence, which the round trip must carry through
  // unchanged.
  ASSERT_NE(message.sequence, 0u);

  // The new value is floating, so ref_sink makes the test its owner and the unref below frees it.
  GVariant* parameters = g_variant_ref_sink(ObjectMessageParameters(message));
  EXPECT_STREQ(g_variant_get_type_string(parameters), "(st)");
  std::optional<ObjectMessage> decoded = ObjectMessageFromParameters("GetTitle", parameters);
  g_variant_unref(parameters);

  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->name, "GetTitle");
  EXPECT_EQ(decoded->sequence, message.sequence);
  EXPECT_EQ(decoded->arguments, message.arguments);
  EXPECT_EQ(decoded->Kind(), "page");
  EXPECT_TRUE(decoded->Waits());
  EXPECT_EQ(decoded->WindowName(), "main window");
}

TEST(MessageCodecTest, RefusesWhatIsNotAMessage) {
  struct Case {
    const char* what;
    const char* name;
    GVariant* parameters;
  };
  Case cases[] = {
      {"no parameters", "Name", nullptr},
      {"another type", "Name", g_variant_new("(si)", "[]", 1)},
      {"a plain string", "Name", g_variant_new_string("[]")},
      {"not an array", "Name", g_variant_new("(st)", "{\"a\":1}", static_cast<guint64>(0))},
      {"no name", nullptr, g_variant_new("(st)", "[]", static_cast<guint64>(0))},
  };
  for (Case& c : cases) {
    // Each value is sunk before the check and released after it; the null case skips both.
    if (c.parameters) g_variant_ref_sink(c.parameters);
    EXPECT_FALSE(ObjectMessageFromParameters(c.name, c.parameters).has_value()) << c.what;
    if (c.parameters) g_variant_unref(c.parameters);
  }
}

}  // namespace
}  // namespace duvo3
