/*
 * Checks how a Windows version record turns into a display name and an edition name, with no
 * Windows host involved: each case builds a record by hand and compares the resulting text. Record
 * fills in the major, minor and build numbers and leaves every other field at its default. The
 * with lambda copies such a record and applies one change to it, so each case differs from a plain
 * version only in the fields it names. The tables cover the name chosen for each major/minor pair,
 * the suite-mask, product-type and R2 branches, the 64-bit suffix and the fallback for versions
 * that are not known.
 */
#include <gtest/gtest.h>

#include "lib/sysinfo/windows_names.h"

namespace duvo3 {
namespace {

using R = WindowsVersionRecord;

// The plain cases rely on the defaults of the remaining fields; for example Record(5, 1, 2600)
// alone gives "XP Professional".
R Record(std::uint32_t major, std::uint32_t minor, std::uint32_t build) {
  R r;
  r.major = major;
  r.minor = minor;
  r.build = build;
  return r;
}

TEST(WindowsNamesTest, DisplayNamesByVersion) {
  struct Case {
    R record;
    const char* name;
  };
  // The lambda takes the record by value and returns the changed copy, so the record passed in is
  // left as it was.
  auto with = [](R r, auto change) {
    change(r);
    return r;
  };
  // Version 10.0 splits on the build number: 21999 gives Windows 10 and 22000 gives Windows 11.
  // Pairs that are not known, such as 3.51 or 5.3, fall back to the bare prefix followed by the
  // build.
  const Case cases[] = {
      {Record(4, 0, 1381), "Microsoft Windows NT 4.0 build 1381"},
      {with(Record(4, 0, 950), [](R& r) { r.platform = R::kPlatformWindows; }), "Microsoft Windows 95 build 950"},
      {Record(4, 10, 2222), "Microsoft Windows 98 build 2222"},
      {Record(4, 90, 3000), "Microsoft Windows Me build 3000"},
      {Record(5, 0, 2195), "Microsoft Windows 2000 build 2195"},
      {with(Record(5, 0, 2195), [](R& r) { r.suite_mask = 2; }), "Microsoft Windows 2000 Advanced Server build 2195"},
      {Record(5, 1, 2600), "Microsoft Windows XP Professional build 2600"},
      {with(Record(5, 1, 2600), [](R& r) { r.suite_mask = 512; }), "Microsoft Windows XP Home Edition build 2600"},
      {with(Record(5, 1, 2600), [](R& r) { r.suite_mask = 64; }), "Microsoft Windows XP Embedded build 2600"},
      // Masks are compared whole: Home Edition plus another bit is "Professional".
      {with(Record(5, 1, 2600), [](R& r) { r.suite_mask = 512 | 256; }), "Microsoft Windows XP Professional build 2600"},
      {with(Record(5, 2, 3790), [](R& r) { r.processor_architecture = 9; }),
       "Microsoft Windows XP Professional build 3790 64-bit"},
      {with(Record(5, 2, 3790), [](R& r) { r.product_type = 3; r.suite_mask = 1024; }),
       "Microsoft Windows Server 2003 Web Edition build 3790"},
      {with(Record(5, 2, 3790), [](R& r) { r.product_type = 3; r.server_r2 = 1; r.suite_mask = 8192; }),
       "Microsoft Windows Server 2003 R2 Storage Server build 3790"},
      {with(Record(5, 2, 3790), [](R& r) { r.product_type = 3; r.server_r2 = 1; r.suite_mask = 2; }),
       "Microsoft Windows Server 2003 R2 build 3790"},
      {with(Record(6, 0, 6002), [](R& r) { r.product_info = 1; }), "Microsoft Windows Vista Ultimate Edition build 6002"},
      {with(Record(6, 0, 6002), [](R& r) { r.product_type = 3; r.product_info = 8; }),
       "Microsoft Windows Server 2008 Datacenter Edition build 6002"},
      {with(Record(6, 1, 7601), [](R& r) { r.product_info = 48; r.processor_architecture = 9; }),
       "Microsoft Windows 7 Professional build 7601 64-bit"},
      {with(Record(6, 1, 7601), [](R& r) { r.product_type = 2; }), "Microsoft Windows Server 2008 R2 build 7601"},
      {with(Record(6, 2, 9200), [](R& r) { r.product_info = 99; }), "Microsoft Windows 8 build 9200"},
      {Record(6, 3, 9600), "Microsoft Windows 8.1 build 9600"},
      {Record(6, 4, 9841), "Microsoft Windows 10 build 9841"},
      // Windows 10 and 11 have no edition part, whatever the product type says.
      {with(Record(10, 0, 19045), [](R& r) { r.product_info = 48; r.processor_architecture = 9; }),
       "Microsoft Windows 10 build 19045 64-bit"},
      {Record(10, 0, 21999), "Microsoft Windows 10 build 21999"},
      {Record(10, 0, 22000), "Microsoft Windows 11 build 22000"},
      // ARM64 (12) gets no suffix.
      {with(Record(10, 0, 22631), [](R& r) { r.processor_architecture = 12; }), "Microsoft Windows 11 build 22631"},
      {Record(3, 51, 1057), "Microsoft Windows build 1057"},
      {Record(5, 3, 1), "Microsoft Windows build 1"},
  };
  // WindowsDisplayName puts the edition after the version name and the build after that, so a
  // wrong edition also shows up as a mismatch in this test.
  for (const auto& c : cases) EXPECT_EQ(WindowsDisplayName(c.record), c.name);
}

// For version 6 the edition comes from product_info: 4 and 10 share one name, and 0, 5 and 16 give
// an empty edition.
TEST(WindowsNamesTest, EditionsOfVersionSix) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {1, "Ultimate Edition"}, {2, "Home Basic Edition"}, {3, "Home Premium Edition"},
      {4, "Enterprise Edition"}, {10, "Enterprise Edition"}, {6, "Business Edition"},
      {7, "Standard Edition"}, {8, "Datacenter Edition"}, {9, "Small Business Server"},
      {11, "Starter Edition"}, {12, "Datacenter Edition (core installation)"},
      {13, "Standard Edition (core installation)"}, {14, "Enterprise Edition (core installation)"},
      {15, "Enterprise Edition for Itanium-based Systems"}, {17, "Web Server Edition"},
      {18, "Cluster Server Edition"}, {25, "Small Business Server Premium Edition"},
      {48, "Professional"}, {5, ""}, {16, ""}, {0, ""}};
  for (const auto& [type, edition] : cases) {
    // A Windows 7 base record, so product_info is the only field that changes between cases.
    R r = Record(6, 1, 7601);
    r.product_info = type;
    EXPECT_EQ(GetOsEditionName(r), edition) << type;
  }
}

}  // namespace
}  // namespace duvo3
