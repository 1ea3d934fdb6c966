// The rules behind a window's dialogs and header maps, without the toolkit.
#include "windows/browser/dialog_rules.h"

#include <gtest/gtest.h>

#include "host/common/protocol/win_protocol.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

// Each case feeds ParseFileFilter a "description|patterns" text and expects one entry per complete
// pair. An empty filter gives the single all-files entry, and "*.*" becomes "*". Patterns split on
// ";" with empty pieces dropped, so "*.doc;;*.docx" yields two.
TEST(FileFilterTest, OneEntryPerPairWithTheAllFilesPatternMadeGeneric) {
  struct Case {
    const char* filter;
    std::vector<FileFilterEntry> entries;
  };
  const Case cases[] = {
      {"", {{kAllFilesFilterName, {"*"}}}},
      {"Text|*.txt", {{"Text", {"*.txt"}}}},
      {"Images|*.png;*.jpg|All|*.*", {{"Images", {"*.png", "*.jpg"}}, {"All", {"*"}}}},
      // A closing separator, as the list's end, adds nothing.
      {"Text|*.txt|", {{"Text", {"*.txt"}}}},
      // A description without its pattern ends the list.
      {"Text|*.txt|Orphan", {{"Text", {"*.txt"}}}},
      {"Docs|*.doc;;*.docx", {{"Docs", {"*.doc", "*.docx"}}}},
  };
  for (const Case& c : cases) {
    // Streaming the filter text names the failing case in the message.
    EXPECT_EQ(ParseFileFilter(c.filter), c.entries) << c.filter;
  }
}

// ChosenFilter turns a 1-based index into a 0-based position among the given count of filters: 1
// of 2 is 0 and 2 of 2 is 1, while 0, 3 and negatives choose none.
TEST(FileFilterTest, IndexIsOneBasedAndOutOfRangeChoosesNone) {
  EXPECT_EQ(ChosenFilter(1, 2), std::optional<std::size_t>(0));
  EXPECT_EQ(ChosenFilter(2, 2), std::optional<std::size_t>(1));
  EXPECT_EQ(ChosenFilter(0, 2), std::nullopt);
  EXPECT_EQ(ChosenFilter(3, 2), std::nullopt);
  EXPECT_EQ(ChosenFilter(-1, 2), std::nullopt);
}

// The extension is added only when the last path component has no dot. A leading dot on the
// extension is not doubled. An empty extension or path returns the path unchanged.
TEST(FileDialogAnswerTest, DefaultExtensionOnlyForANameWithout) {
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/report", "txt", "/tmp/report.txt"},
      {"/tmp/report", ".txt", "/tmp/report.txt"},
      {"/tmp/report.md", "txt", "/tmp/report.md"},
      // A dot in a folder's name is not the file's extension.
      {"/tmp/my.folder/report", "txt", "/tmp/my.folder/report.txt"},
      {"/tmp/report", "", "/tmp/report"},
      {"", "txt", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.expected) << c.path;
  }
}

// No paths answer with an empty string rather than "[]". Parsing the answer back checks the array
// independently of its formatting, including a path with a space.
TEST(FileDialogAnswerTest, ChosenPathsAreAJsonArrayAndNoneIsEmpty) {
  EXPECT_EQ(ChosenPathsAnswer({}), "");
  const Json::Value two = ParseJsonText(ChosenPathsAnswer({"/a/one.txt", "/a/two words.txt"}));
  ASSERT_TRUE(two.isArray());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].asString(), "/a/one.txt");
  EXPECT_EQ(two[1].asString(), "/a/two words.txt");
}

// In these cases the low digit picks the buttons and the next digit the icon. For example, 0x23
// gives Yes, No, Cancel with a question icon, and Escape answers Cancel. Abort/Retry/Ignore and
// Yes/No have no Escape answer.
TEST(MessageBoxTest, TypeBitsChooseButtonsIconAndEscape) {
  struct Case {
    int type;
    std::vector<int> answers;
    MessageBoxIcon icon;
    std::optional<int> escape;
  };
  const Case cases[] = {
      {0x00, {kMsgAnswerOk}, MessageBoxIcon::kNone, kMsgAnswerOk},
      {0x01, {kMsgAnswerOk, kMsgAnswerCancel}, MessageBoxIcon::kNone, kMsgAnswerCancel},
      {0x12, {kMsgAnswerAbort, kMsgAnswerRetry, kMsgAnswerIgnore}, MessageBoxIcon::kError,
       std::nullopt},
      {0x23, {kMsgAnswerYes, kMsgAnswerNo, kMsgAnswerCancel}, MessageBoxIcon::kQuestion,
       kMsgAnswerCancel},
      {0x34, {kMsgAnswerYes, kMsgAnswerNo}, MessageBoxIcon::kWarning, std::nullopt},
      {0x45, {kMsgAnswerRetry, kMsgAnswerCancel}, MessageBoxIcon::kInfo, kMsgAnswerCancel},
      // Button kinds and icons the box does not know give an OK box without an icon.
      {0x0A, {kMsgAnswerOk}, MessageBoxIcon::kNone, kMsgAnswerOk},
      {0x50, {kMsgAnswerOk}, MessageBoxIcon::kNone, kMsgAnswerOk},
  };
  for (const Case& c : cases) {
    const MessageBoxLayout layout = MessageBoxLayoutOf(c.type);
    std::vector<int> answers;
    // Only the buttons' answers are compared, so order and count are checked together.
    for (const MessageBoxButton& button : layout.buttons) answers.push_back(button.answer);
    EXPECT_EQ(answers, c.answers) << c.type;
    EXPECT_EQ(layout.icon, c.icon) << c.type;
    EXPECT_EQ(layout.escapeAnswer, c.escape) << c.type;
  }
}

// Object text replaces the map. Any other text empties it, leaving an object still an object and
// null still null. HeaderMapText gives "" for both empty cases.
TEST(HeaderMapTest, AnObjectReplacesAndAnythingElseEmptiesKeepingTheKind) {
  struct Case {
    const char* before;  // "" for the initial null
    const char* text;
    const char* after;   // as HeaderMapText gives it
    bool object;
  };
  const Case cases[] = {
      {"", R"({"X-One":"1"})", R"({"X-One":"1"})", true},
      {R"({"X-One":"1"})", R"({"X-Two":"2"})", R"({"X-Two":"2"})", true},
      {R"({"X-One":"1"})", R"(["X-One"])", "", true},
      {R"({"X-One":"1"})", "plain text", "", true},
      {"", R"(["X-One"])", "", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    // An empty "before" stands for the null map, so ParseJsonText never sees empty text.
    Json::Value map = *c.before ? ParseJsonText(c.before) : Json::Value();
    ApplyHeaderMapText(map, c.text);
    EXPECT_EQ(HeaderMapText(map), c.after) << c.before << " + " << c.text;
    EXPECT_EQ(map.isObject(), c.object) << c.before << " + " << c.text;
    EXPECT_EQ(map.isNull(), !c.object) << c.before << " + " << c.text;
  }
}

TEST(HeaderMapTest, ClearingEmptiesAnObjectAndLeavesNullNull) {
  Json::Value map = ParseJsonText(R"({"X-One":"1"})");
  // Clearing keeps the object kind, unlike a reset to null.
  EmptyHeaderMap(map);
  EXPECT_TRUE(map.isObject());
  EXPECT_TRUE(map.empty());
  Json::Value none;
  EmptyHeaderMap(none);
  EXPECT_TRUE(none.isNull());
}

}  // namespace
}  // namespace duvo3
