// The masks of enumWindows (whole text against whole pattern, "*" and "?" only), and the
// clipboard and screen functions' answers when there is nothing to save.
#include "system/renderer/window_functions.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "lib/base/temp_folder.h"
#include "lib/script/script_test_context.h"
#include "lib/script/script_value.h"
#include "system/renderer/system_object.h"

namespace duvo3::testing {
namespace {

TEST(WindowFunctionsTest, MasksMatchTheWholeTextWithStarAndQuestionMark) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "x", false},
      {"Note*", "Notepad", true},
      {"Note*", "My Notepad", false},
      {"*pad", "My Notepad", true},
      {"*pad", "Notepad++", false},
      {"N?te*", "Notepad", true},
      {"N?te*", "Nte", false},
      {"?", "", false},
      {"??", "ab", true},
      {"??", "abc", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZcd", false},
      {"*a*a*a", "aaaa", true},
      {"*a*a*a", "aab", false},
      {"**x**", "x", true},
      {"notepad", "Notepad", false},  // exact case
      {"*?", "", false},
      {"*?", "\xC3\xBC", true},      // any byte, so a two-byte letter as well
      {"?", "\xC3\xBC", false},      // ... but "?" takes one byte of it
      {"a\\*", "a\\xyz", true},      // no escapes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(MatchMask(c.pattern, c.text), c.matches);
  }
}

class ImageFunctionsTest : public ScriptTest {
 protected:
  void SetUp() override {
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
    jsc_context_set_value(context(), "dir", NewScriptString(context(), folder_.path()).get());
  }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }
  bool Exists(const std::string& relative) const { return std::filesystem::exists(folder_ / relative); }

  TempFolder folder_;
};

// The test display's clipboard has no owner: nothing runs on it that would take it.
TEST_F(ImageFunctionsTest, NothingToSaveAnswersFalseAndLeavesNoFile) {
  EXPECT_EQ(Text("duvo.saveClipBoardBmp(dir + '/clip.bmp')"), "false");
  EXPECT_FALSE(Exists("clip.bmp"));
  // A file that was there stays.
  folder_.Write("kept.bmp", "kept");
  EXPECT_EQ(Text("duvo.saveClipBoardBmp(dir + '/kept.bmp')"), "false");
  EXPECT_TRUE(Exists("kept.bmp"));
  EXPECT_EQ(ThrownInContext(context(), "duvo.saveClipBoardBmp(dir + '/kept.bmp/below/clip.bmp')"),
            kIllegalFileName);

  EXPECT_EQ(Text("duvo.screenToJPG(10, 10, 10, 50, dir + '/empty.png')"), "false");
  EXPECT_EQ(Text("duvo.screenToJPG(10, 10, 50, 50, dir + '/shot.unknown')"), "false");
  EXPECT_FALSE(Exists("empty.png"));
  EXPECT_FALSE(Exists("shot.unknown"));
  EXPECT_EQ(Text("duvo.screenToJPG(-10, -10, 20, 30, dir + '/shot.png')"), "true");
  int width = 0, height = 0;
  ASSERT_NE(gdk_pixbuf_get_file_info((folder_ / "shot.png").c_str(), &width, &height), nullptr);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 30);

  // Paths written with backslashes name the same places as every file function takes them.
  EXPECT_EQ(Text("duvo.saveClipBoardBmp(dir + '\\\\sub\\\\clip.bmp')"), "false");
  EXPECT_FALSE(Exists("sub/clip.bmp"));
  EXPECT_EQ(Text("duvo.screenToJPG(0, 0, 20, 30, dir + '\\\\sub\\\\shot.png')"), "true");
  EXPECT_TRUE(Exists("sub/shot.png"));
}

}  // namespace
}  // namespace duvo3::testing
