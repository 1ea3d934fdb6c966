#include "host/startup/command_line.h"

#include <gtest/gtest.h>

#include <climits>

#include "lib/base/text.h"

namespace duvo3 {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitCommandLine, Table) {
  struct Case {
    const char* text;
    Pieces expected;
  } cases[] = {
      // Quoted program path and option value with blanks: one piece each, quotes gone.
      {"\"/opt/my apps/duvo3\" --app=\"/home/u/My App\" --proxy=1",
       {"/opt/my apps/duvo3", "--app=/home/u/My App", "--proxy=1"}},
      // An unterminated quoted run is lost with every piece after it.
      {"prog \"--app=/a b --proxy=1", {"prog"}},
      // A lone double quote stays a piece of its own.
      {"a \" b", {"a", "\"", "b"}},
      // Quotes inside one piece are removed.
      {"--app=\"/x\" a\"b\"c \"q\"", {"--app=/x", "abc", "q"}},
      // Runs of blanks halve (rounded up); what remains beyond one blank gives empty pieces.
      {"a  b", {"a", "b"}},
      {"a   b", {"a", "", "b"}},
      {"a     b", {"a", "", "", "b"}},
      // A trailing blank adds no piece; an empty text gives none.
      {"a b ", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.text), c.expected) << c.text;
  }
}

TEST(ReadCommandOptions, AppFolder) {
  struct Case {
    Pieces pieces;
    bool given;
    const char* folder;
  } cases[] = {
      {{"/p/duvo3"}, false, ""},
      {{"/p/duvo3", "--app=/home/u/app"}, true, "/home/u/app/"},
      {{"/p/duvo3", "--app=/home/u/app/"}, true, "/home/u/app/"},
      {{"/p/duvo3", "--app=\"/home/u/my app\""}, true, "/home/u/my app/"},
      {{"/p/duvo3", "--app=\\home\\u\\app\\"}, true, "/home/u/app/"},
      {{"/p/duvo3", "--app="}, true, ""},
      {{"/p/duvo3", "--app=/first", "--app=/second"}, true, "/second/"},
      // Prefixes are exact and case-sensitive.
      {{"/p/duvo3", "--apps=/x", "--APP=/y"}, false, ""},
  };
  for (const auto& c : cases) {
    CommandOptions options = ReadCommandOptions(c.pieces);
    EXPECT_EQ(options.appGiven, c.given) << ::testing::PrintToString(c.pieces);
    EXPECT_EQ(options.appFolder, c.folder) << ::testing::PrintToString(c.pieces);
  }
}

TEST(ReadCommandOptions, ProxyValue) {
  struct Case {
    Pieces pieces;
    long proxy;
  } cases[] = {
      {{"--proxy=1"}, 1},
      {{"--proxy=0"}, 0},
      {{"--proxy=word"}, 0},
      {{"--proxy="}, 0},
      {{"--proxy=12x"}, 12},
      {{"--proxy=1", "--proxy=0"}, 0},
      {{"--proxy=99999999999999999999999"}, LONG_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadCommandOptions(c.pieces).proxy, c.proxy) << ::testing::PrintToString(c.pieces);
  }
}

TEST(ReadCommandOptions, OtherValuesLoseTheirQuotes) {
  CommandOptions options = ReadCommandOptions(
      {"/p/duvo3", "--dvo=\"/pkgs/a b.dvo\"", "--install=/t\"x\"", "--autorun=\"My App\"",
       "--manifest=\"/m/manifest.json\"", "--type=renderer"});
  EXPECT_EQ(options.dvoPackage, "/pkgs/a b.dvo");
  EXPECT_EQ(options.installFolder, "/tx");
  EXPECT_TRUE(options.autorunGiven);
  EXPECT_EQ(options.autorunName, "My App");
  EXPECT_EQ(options.manifestPath, "/m/manifest.json");
}

TEST(ReadCommandOptions, EmptyValuesAreGivenButEmpty) {
  CommandOptions options = ReadCommandOptions({"/p/duvo3", "--dvo=", "--autorun="});
  // An empty package means no installation at all.
  EXPECT_EQ(options.dvoPackage, "");
  EXPECT_TRUE(options.autorunGiven);
  EXPECT_EQ(options.autorunName, "");
  EXPECT_FALSE(ReadCommandOptions({"/p/duvo3"}).autorunGiven);
}

TEST(MakeLaunchParams, CompactArrayOfEveryPiece) {
  EXPECT_EQ(MakeLaunchParams({}), "[]");
  EXPECT_EQ(MakeLaunchParams({"/p/duvo3", "--app=/a b/", "x\"y"}),
            "[\"/p/duvo3\",\"--app=/a b/\",\"x\\\"y\"]");
}

// The first instance reads the text as UTF-8: a byte that cannot be is handed over as U+FFFD,
// the rest byte for byte.
TEST(MakeLaunchParams, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* what;
    std::string piece;
    std::string handed;
  } cases[] = {
      {"stray continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
      {"Latin-1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
      {"truncated sequence at the end", "x\xE4\xB8", "x\xEF\xBF\xBD"},
      {"valid text stays", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    Json::Value handed = ParseJsonText(MakeLaunchParams({"/p/duvo3", c.piece}));
    ASSERT_TRUE(handed.isArray()) << c.what;
    EXPECT_EQ(handed[1].asString(), c.handed) << c.what;
  }
}

TEST(IsEngineSubProcess, WholeArgumentOnly) {
  EXPECT_TRUE(IsEngineSubProcess({"--app=/x", "--type=renderer"}));
  EXPECT_TRUE(IsEngineSubProcess({"--type="}));
  EXPECT_FALSE(IsEngineSubProcess({"x--type=gpu", "--app=/a --type=/"}));
  EXPECT_FALSE(IsEngineSubProcess({}));
}

}  // namespace
}  // namespace duvo3
