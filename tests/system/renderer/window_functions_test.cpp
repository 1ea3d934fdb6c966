// The masks of enumWindows (whole text against whole pattern, "*" and "?" only), and the
// clipboard and screen functions' answers when there is nothing to save.
#include "system/renderer/window_functions.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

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

// The width and height in a PNG file's header; {0, 0} when it is not a PNG file. Read by hand
// because a library's loader picks its format through the desktop's MIME database, which an
// earlier test in the same process may have pointed elsewhere.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return {0, 0};
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(head, kSignature, sizeof kSignature) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    return {0, 0};
  }
  auto big = [&](int at) {
    return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 | std::uint32_t(head[at + 2]) << 8 |
           std::uint32_t(head[at + 3]);
  };
  return {big(16), big(20)};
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
  EXPECT_EQ(PngSize(folder_ / "shot.png"), std::make_pair(20u, 30u));

  // Paths written with backslashes name the same places as every file function takes them.
  EXPECT_EQ(Text("duvo.saveClipBoardBmp(dir + '\\\\sub\\\\clip.bmp')"), "false");
  EXPECT_FALSE(Exists("sub/clip.bmp"));
  EXPECT_EQ(Text("duvo.screenToJPG(0, 0, 20, 30, dir + '\\\\sub\\\\shot.png')"), "true");
  EXPECT_TRUE(Exists("sub/shot.png"));
}

}  // namespace
}  // namespace duvo3::testing
