// The workbook client without an office: column letters, cell addresses, date texts, the
// wrapper's texts, and how answers and ends of stand-in helpers become those texts.
#include "services/renderer/xls_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <string>

#include "host/common/app_settings.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::TempFolder;

TEST(XlsColumnLetters, ConvertBothWays) {
  struct Case {
    int number;
    const char* letters;
  };
  const Case cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnNumberToLetters(c.number), c.letters) << c.number;
    EXPECT_EQ(ColumnLettersToNumber(c.letters), c.number) << c.letters;
  }
  EXPECT_EQ(ColumnNumberToLetters(0), "");
  EXPECT_EQ(ColumnNumberToLetters(-3), "");
  EXPECT_EQ(ColumnLettersToNumber(""), 0);
  // Far past any sheet: saturated, not wrapped round into a column that exists.
  EXPECT_EQ(ColumnLettersToNumber("ZZZZZZZZZZZZ"), 1 << 30);
}

TEST(XlsCellAddress, MatchesOnlyLettersThenDigitsAsAWhole) {
  struct Case {
    std::string address;
    const char* column;  // null: refused
    const char* row;
  };
  // Texts of any length are scanned, never matched by a backtracking pattern: a long one must
  // neither overflow the stack nor take its length squared.
  const std::string longColumn(1 << 20, 'A');
  const Case cases[] = {
      {"A1", "A", "1"}, {"AB12", "AB", "12"}, {"C3", "C", "3"},
      {"3C", nullptr, nullptr}, {"C", nullptr, nullptr}, {"12", nullptr, nullptr},
      {"C3D", nullptr, nullptr}, {"", nullptr, nullptr}, {longColumn, nullptr, nullptr},
      {longColumn + "7", "", "7"}, {"A" + std::string(1 << 20, '9') + "x", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<CellAddressParts> parts = SplitCellAddress(c.address);
    EXPECT_EQ(parts.has_value(), c.column != nullptr) << c.address.substr(0, 20);
    if (parts && c.column) {
      EXPECT_EQ(parts->column, *c.column ? c.column : longColumn) << c.address.substr(0, 20);
      EXPECT_EQ(parts->row, c.row) << c.address.substr(0, 20);
    }
  }
}

TEST(XlsDateCell, FormatsDaysSince18991230) {
  struct Case {
    double serial;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {1.0, "1899-12-31 00:00:00"},
      {2.5, "1900-01-01 12:00:00"},
      {45356.430555555555, "2024-03-05 10:20:00"},
      {-1.25, "1899-12-29 06:00:00"},
      {0.99999999, "1899-12-31 00:00:00"},
      {2958465.5, "9999-12-31 12:00:00"},
      {-657434.0, "0100-01-01 00:00:00"},
      {2958466.0, "Invalid DateTime"},
      {-657435.0, "Invalid DateTime"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateCell(c.serial), c.text) << c.serial;
  EXPECT_EQ(FormatDateCell(std::nullopt), "");
}

TEST(XlsWrapperText, NamesTheMemberItsIdAndTheCode) {
  EXPECT_EQ(InvokeFailedText("Range", 0x800A03EC), "IDispatch::Invoke(\"Range\"=000000c5) failed w/err 0x800a03ec");
  EXPECT_EQ(InvokeFailedText("Item", 0x8002000B), "IDispatch::Invoke(\"Item\"=000000aa) failed w/err 0x8002000b");
}

TEST(XlsFileWithoutWorkbook, EveryCallGivesTheNullDispatchTextAndCloseGivesFalse) {
  XlsFile file;
  const auto throwsNull = [](auto call) {
    try {
      call();
    } catch (const XlsError& error) {
      return std::string(error.what()) == kXlsNullDispatch;
    }
    return false;
  };
  EXPECT_TRUE(throwsNull([&] { file.getRowCount(); }));
  EXPECT_TRUE(throwsNull([&] { file.readData("A1"); }));
  EXPECT_TRUE(throwsNull([&] { file.readLine(1); }));
  EXPECT_TRUE(throwsNull([&] { file.selectSheetByIndex(1); }));
  // Before the start cell is looked at, as the sheet is asked for first.
  EXPECT_TRUE(throwsNull([&] { file.writeData("3C", Json::Value(Json::arrayValue)); }));
  EXPECT_FALSE(file.closeFile());
  // The row is checked before the sheet.
  try {
    file.readLine(0);
    ADD_FAILURE() << "readLine(0) gave a line";
  } catch (const XlsError& error) {
    EXPECT_STREQ(error.what(), kXlsRowStartsAtOne);
  }
}

// Stand-ins for the helper program, each a shell script in the program folder: how the client
// reads their answers and their ends.
class XlsFileHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { settings_.dll_folder = folder.path() + "/"; }

  void InstallHelper(const std::string& script) {
    folder.Write(kOfficeHelperProgram, "#!/bin/sh\n" + script);
    chmod((folder / kOfficeHelperProgram).c_str(), 0755);
  }

  // The text openFile throws, or "" when it opens.
  std::string OpenFailure(XlsFile& file) {
    try {
      file.openFile(folder / "book.xls");
    } catch (const XlsError& error) {
      return error.what();
    }
    return "";
  }

  TempFolder folder;
  // The test's own settings, the process's record while it runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
};

TEST_F(XlsFileHelperTest, AHelperThatCannotServeGivesTheMissingOrBrokenServerText) {
  struct Case {
    const char* script;  // null: no helper program at all
    const char* text;
  };
  const Case cases[] = {
      {nullptr, kXlsNoServer},
      {"exit 127\n", kXlsNoServer},  // the office's libraries are missing
      {"read line; echo '{\"ok\":false,\"fault\":\"no-office\"}'\n", kXlsNoServer},
      {"read line; echo '{\"ok\":false,\"fault\":\"office-start\"}'\n", kXlsServerNotStarted},
      {"exit 1\n", kXlsServerNotStarted},
      {"read line; echo '{\"ok\":false,\"member\":\"Open\",\"code\":2147614729}'\n",
       "IDispatch::Invoke(\"Open\"=00000783) failed w/err 0x80020009"},
  };
  for (const Case& c : cases) {
    if (c.script) InstallHelper(c.script);
    XlsFile file;
    file.setFileExists(true);
    EXPECT_EQ(OpenFailure(file), c.text) << (c.script ? c.script : "no helper");
    // A failed open holds no workbook.
    EXPECT_FALSE(file.closeFile());
  }
}

// A helper that answers the open and then ends: the next call names its member and the code of
// a vanished server, and the object holds no workbook afterwards.
TEST_F(XlsFileHelperTest, AHelperThatEndsMidWorkGivesTheDisconnectedTextOnce) {
  InstallHelper("read line; echo '{\"ok\":true}'; read line; exit 0\n");
  XlsFile file;
  ASSERT_EQ(OpenFailure(file), "");
  try {
    file.getRowCount();
    ADD_FAILURE() << "a row count from an ended helper";
  } catch (const XlsError& error) {
    EXPECT_STREQ(error.what(), "IDispatch::Invoke(\"UsedRange\"=0000019c) failed w/err 0x80010108");
  }
  EXPECT_FALSE(file.closeFile());
}

// Helpers that hang, each with a child standing in for its office: a call past its time and a
// drop that the helper ignores both kill the helper with the child, and a workbook whose helper
// was killed is closed.
TEST_F(XlsFileHelperTest, AHungHelperIsKilledWithItsOffice) {
  const OfficeTimeouts saved = OfficeHelperTimeouts();
  OfficeHelperTimeouts().answer = std::chrono::milliseconds(300);
  OfficeHelperTimeouts().end = std::chrono::milliseconds(300);
  const std::string office = folder / "office.pid";
  // The stand-in answers the open, starts its "office" and then neither answers nor ends.
  InstallHelper("read line; echo '{\"ok\":true}'; trap '' HUP TERM; sleep 300 & echo $! > " + office +
                "; while :; do sleep 1; done\n");
  // A killed process may stay a zombie until whoever inherits it reaps it.
  const auto officeRuns = [&] {
    pid_t pid = 0;
    std::ifstream(office) >> pid;
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    const std::size_t end = stat.rfind(')');
    return pid > 0 && end != std::string::npos && stat.size() > end + 2 && stat[end + 2] != 'Z';
  };
  {
    XlsFile file;
    ASSERT_EQ(OpenFailure(file), "");
    try {
      file.getRowCount();
      ADD_FAILURE() << "a row count from a hung helper";
    } catch (const XlsError& error) {
      EXPECT_STREQ(error.what(), "IDispatch::Invoke(\"UsedRange\"=0000019c) failed w/err 0x8001011f");
    }
    EXPECT_FALSE(officeRuns());
    EXPECT_FALSE(file.closeFile());
  }
  {
    XlsFile file;
    ASSERT_EQ(OpenFailure(file), "");
  }
  EXPECT_FALSE(officeRuns());
  OfficeHelperTimeouts() = saved;
}

}  // namespace
}  // namespace duvo3
