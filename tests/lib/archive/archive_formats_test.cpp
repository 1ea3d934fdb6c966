/*
 * Checks the lookup from format names to class ids, and the list of format names in detection
 * order. Lookup matches exact, case-sensitive names only, and every name the list holds resolves.
 */
#include "lib/archive/archive_formats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace duvo3 {
namespace {

TEST(FormatClsidByName, NamesMapToTheLibraryClassIds) {
  struct Case {
    const char* name;
    std::uint8_t number;
  };
  // All ids share every field, and each name differs only in the sixth byte of the last eight.
  const Case cases[] = {{"CLSID_CFormatZip", 0x01},  {"CLSID_CFormat7z", 0x07},  {"CLSID_CFormatCab", 0x08},
                        {"CLSID_CFormatPpmd", 0x0D}, {"CLSID_CFormatTE", 0xCF},  {"CLSID_CFormatMacho", 0xDF},
                        {"CLSID_CFormatXar", 0xE1},  {"CLSID_CFormatChm", 0xE9}, {"CLSID_CFormatGZip", 0xEF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<sz::Guid> id = FormatClsidByName(c.name);
    ASSERT_TRUE(id.has_value());
    // CLSID_CFormat7z, for example, expects the tail {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00,
    // 0x00}.
    const sz::Guid expected{0x23170F69u, 0x40C1u, 0x278Au, {0x10, 0x00, 0x00, 0x01, 0x10, c.number, 0x00, 0x00}};
    EXPECT_TRUE(*id == expected);
  }
}

TEST(FormatClsidByName, OnlyExactNamesAreKnown) {
  // Each name is off by case, by a missing or extra character, or by a trailing space; the empty
  // string is rejected too.
  for (const char* name : {"CLSID_CFormat7Z", "clsid_cformat7z", "7z", "CLSID_CFormat", "CLSID_CFormat7z ",
                           "CLSID_CFormatDmg2", ""}) {
    EXPECT_FALSE(FormatClsidByName(name).has_value()) << name;
  }
}

TEST(FormatNameList, DetectionOrderLeavesOutFourFormats) {
  const std::vector<std::string>& names = FormatNameList();
  ASSERT_EQ(names.size(), 40u);
  const std::vector<std::string> first_six{"CLSID_CFormatZip", "CLSID_CFormatBZip2", "CLSID_CFormatRar",
                                           "CLSID_CFormatZ",   "CLSID_CFormatLzh",   "CLSID_CFormat7z"};
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), first_six);
  EXPECT_EQ(names.back(), "CLSID_CFormatGZip");
  // Cab and Chm resolve in the first test, yet the list must not hold them.
  for (const char* missing : {"CLSID_CFormatCab", "CLSID_CFormatSwfc", "CLSID_CFormatBkf", "CLSID_CFormatChm"}) {
    EXPECT_EQ(std::count(names.begin(), names.end(), missing), 0) << missing;
  }
  for (const std::string& name : names) EXPECT_TRUE(FormatClsidByName(name).has_value()) << name;
}

}  // namespace
}  // namespace duvo3
