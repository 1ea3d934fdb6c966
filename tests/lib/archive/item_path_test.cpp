/*
 * Tests the helpers that place archive items on disk. SplitItemPath turns an item path into its
 * parts or refuses it. MakeItemFolders and CreateItemFile build under an output folder without
 * following a symbolic link. The wide text functions convert between UTF-8 and the library's wide
 * strings. Each test works in its own scratch folder, which is removed with it.
 */
#include "lib/archive/item_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/archive/wide_text.h"
#include "archive_test_support.h"

namespace duvo3 {
namespace {

TEST(SplitItemPath, SplitsAndRefusesPathsThatLeaveTheFolder) {
  using Parts = std::vector<std::string>;
  struct Case {
    const char* path;
    std::optional<Parts> expected;
  };
  // Both slash kinds separate, and empty and "." parts are dropped, so "./a//b/" gives {a, b}.
  // ".." counts only as a whole part, so "a..b" stays. A leading separator gives nullopt, and so
  // does each case here with a ".." part, even "a/..".
  const Case cases[] = {
      {"a/b/c.txt", Parts{"a", "b", "c.txt"}},
      {"a\\b\\c.txt", Parts{"a", "b", "c.txt"}},
      {"./a//b/", Parts{"a", "b"}},
      {"a..b/..c", Parts{"a..b", "..c"}},
      {"[Content]", Parts{"[Content]"}},
      {"", Parts{}},
      {"/etc/passwd", std::nullopt},
      {"\\etc\\passwd", std::nullopt},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a\\..\\..\\x", std::nullopt},
      {"a/..", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SplitItemPath(c.path), c.expected);
  }
}

TEST(MakeItemFolders, NeverPassesThroughALink) {
  test::ScratchDir scratch;
  const std::string out = scratch / "out/";
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((scratch / "elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(symlink((scratch / "elsewhere").c_str(), (out + "link").c_str()), 0);

  EXPECT_EQ(MakeItemFolders(out, {"a", "b"}, 2), PlaceResult::kOk);
  EXPECT_TRUE(std::filesystem::is_directory(out + "a/b"));
  // A link met as a folder part is refused rather than followed, and nothing is made where it
  // points.
  EXPECT_EQ(MakeItemFolders(out, {"link", "sub"}, 2), PlaceResult::kRefused);
  EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere/sub"));

  test::WriteFile(out + "file", "x");
  // A regular file where a folder part should stand gives kFailed, which the test tells apart from
  // the kRefused that a link gets.
  EXPECT_EQ(MakeItemFolders(out, {"file", "sub"}, 2), PlaceResult::kFailed);
}

TEST(CreateItemFile, ATemporaryFileBesideTakesTheLinksPlaceOnlyWhenRenamed) {
  test::ScratchDir scratch;
  const std::string out = scratch / "out/";
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  test::WriteFile(scratch / "victim", "keep");
  ASSERT_EQ(symlink((scratch / "victim").c_str(), (out + "f").c_str()), 0);

  PlaceResult result;
  std::string temp;
  // The file is opened under a temporary name beside the target, and its path comes back in temp.
  // The caller's rename then replaces the link itself rather than writing to the file the link
  // points to.
  int fd = CreateItemFile(out, {"f"}, result, temp);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::filesystem::path(temp).parent_path(), std::filesystem::path(out + "f").parent_path());
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  // Until it is renamed, the link still stands and nothing went through it.
  EXPECT_TRUE(std::filesystem::is_symlink(out + "f"));
  ASSERT_EQ(rename(temp.c_str(), (out + "f").c_str()), 0);
  EXPECT_EQ(test::ReadFile(scratch / "victim"), "keep");
  EXPECT_EQ(test::ReadFile(out + "f"), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(out + "f"));

  ASSERT_EQ(mkdir((out + "dir").c_str(), 0700), 0);
  // A folder standing at the item's name makes it answer -1 instead of a descriptor.
  EXPECT_EQ(CreateItemFile(out, {"dir"}, result, temp), -1);
}

TEST(LibraryWideText, ConvertsUtf8BothWays) {
  EXPECT_EQ(Utf8ToLibraryWide("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::wstring(L"a\u00E9\u20AC\U0001F600"));
  EXPECT_EQ(LibraryWideToUtf8(L"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // A lone continuation byte and a truncated sequence each become one U+FFFD; an overlong form
  // is refused byte by byte (0xC0 never starts a sequence), as everywhere else in the host.
  EXPECT_EQ(Utf8ToLibraryWide("x\x80y\xE2\x82"), std::wstring(L"x\uFFFDy\uFFFD"));
  EXPECT_EQ(Utf8ToLibraryWide("\xC0\xAF"), std::wstring(L"\uFFFD\uFFFD"));
}

}  // namespace
}  // namespace duvo3
