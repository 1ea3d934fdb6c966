// Workbooks through the real office helper and a headless office. Each office start costs
// seconds, so each test walks one workbook through many cases.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "host/common/app_settings.h"
#include "lib/base/temp_folder.h"
#include "services/renderer/xls_file.h"

namespace duvo3 {
namespace {

using testing::TempFolder;

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// The text a call throws, or "" when it returns.
std::string Failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const XlsError& error) {
    return error.what();
  }
  return "";
}

// The mark this test run's own processes inherit in their environment: the offices and helpers
// that other runs on the machine start carry another mark or none, and are not counted.
const std::string& RunMark() {
  static const std::string mark = "DUVO3_OFFICE_TEST_RUN=" + std::to_string(getpid());
  return mark;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Offices that our helpers started for this run (their profiles are folders named after the
// helper) and its helpers still running.
int OfficeProcessesLeft() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string commandLine = FileText(entry.path() / "cmdline");
    if (commandLine.find(std::string("/tmp/") + kOfficeHelperProgram + "-") == std::string::npos &&
        commandLine.find(std::string("/") + kOfficeHelperProgram + '\0') == std::string::npos) {
      continue;
    }
    const std::string environment = '\0' + FileText(entry.path() / "environ");
    if (environment.find('\0' + RunMark() + '\0') != std::string::npos) ++count;
  }
  return count;
}

std::string FirstBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char bytes[4] = {};
  file.read(bytes, 4);
  return std::string(bytes, 4);
}

// The cells of the first sheet as another spreadsheet reader gives them (booleans as such).
std::string ReadWithXlrd(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "print([[bool(c.value) if c.ctype == xlrd.XL_CELL_BOOLEAN else c.value for c in s.row(r)]"
      " for r in range(s.nrows)])' '" + path + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

class XlsOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    putenv(const_cast<char*>(RunMark().c_str()));
    settings_.dll_folder = std::string(DUVO3_BUILD_DIR) + "/bin/";
  }
  void TearDown() override {
    EXPECT_EQ(OfficeProcessesLeft(), 0);
  }

  TempFolder folder;
  // The test's own settings, the process's record while it runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
};

// A new workbook: a block of every kind written at C3, read back before saving and after
// reopening the saved 97-2003 file, with the operations' own failures along the way.
TEST_F(XlsOfficeTest, AWrittenBlockSurvivesSavingAndReopening) {
  const std::string path = folder / "book.xls";
  XlsFile file;
  file.setFileExists(false);
  ASSERT_TRUE(file.openFile(path));
  EXPECT_EQ(file.getRowCount(), 1);  // an empty sheet's used area is its first cell

  EXPECT_TRUE(file.writeData("C3", Parse(R"([[1, 2.5, "x", true], [null, false, "", {"k": 1}]])")));
  // The block ends at the last used row and column, not at C3 plus the used counts.
  const char* block = R"([[1.0,2.5,"x",true],["",false,"",""]])";
  EXPECT_EQ(Compact(file.readData("C3")), block);
  EXPECT_EQ(Compact(file.readData("D4")), R"([[false,"",""]])");
  EXPECT_EQ(Compact(file.readData("A1")),
            R"([["","","","","",""],["","","","","",""],["","",1.0,2.5,"x",true],["","","",false,"",""]])");
  EXPECT_EQ(file.getRowCount(), 2);
  // A line is a row of the sheet from column A, as many cells as the used area counts (4:
  // A to D), and its number is checked against the used area's row count (2).
  EXPECT_EQ(Compact(file.readLine(2)), R"(["","","",""])");

  EXPECT_EQ(Failure([&] { file.writeData("3C", Parse("[[1]]")); }), kXlsInvalidPosition);
  EXPECT_EQ(Failure([&] { file.writeData("C", Parse("[[1]]")); }), kXlsInvalidPosition);
  EXPECT_EQ(Failure([&] { file.readData("3C"); }), kXlsInvalidPosition);
  EXPECT_EQ(Failure([&] { file.readLine(0); }), kXlsRowStartsAtOne);
  EXPECT_EQ(Failure([&] { file.readLine(3); }), kXlsOutOfRange);
  EXPECT_EQ(Failure([&] { file.readLine(1000); }), kXlsOutOfRange);
  // No rows make the range text "A1:0", which the server refuses.
  EXPECT_EQ(Failure([&] { file.writeData("A1", Parse("\"not rows\"")); }),
            "IDispatch::Invoke(\"Range\"=000000c5) failed w/err 0x800a03ec");
  EXPECT_EQ(Failure([&] { file.selectSheetByIndex(9); }),
            "IDispatch::Invoke(\"Item\"=000000aa) failed w/err 0x8002000b");

  EXPECT_TRUE(file.closeFile());
  EXPECT_FALSE(file.closeFile());
  EXPECT_EQ(FirstBytes(path), "\xD0\xCF\x11\xE0");
  EXPECT_TRUE(file.fileExists());
  EXPECT_EQ(Failure([&] { file.getRowCount(); }), kXlsNullDispatch);

  // The same object opens the file it saved, which now exists.
  ASSERT_TRUE(file.openFile(path));
  EXPECT_EQ(Compact(file.readData("C3")), block);
  EXPECT_TRUE(file.selectSheetByIndex(1));
  EXPECT_TRUE(file.writeData("A1", Parse(R"([["saved in place"]])")));
  EXPECT_TRUE(file.closeFile());
  // Saved in place, still in the 97-2003 format, as another reader sees it.
  EXPECT_EQ(ReadWithXlrd(path), "[['saved in place', '', '', '', '', ''], ['', '', '', '', '', ''], "
                                "['', '', 1.0, 2.5, 'x', True], ['', '', '', False, '', '']]");
}

// An existing workbook with a date, a number and a text on its first sheet and a number at B2
// of its second; the object is dropped without closing.
TEST_F(XlsOfficeTest, DatesAndSheetsOfAnExistingWorkbook) {
  const std::string path = folder / "dates.xlsx";
  std::filesystem::copy_file(std::string(DUVO3_TEST_DATA_DIR) + "/dates.xlsx", path);
  const auto before = std::filesystem::last_write_time(path);
  {
    XlsFile file;
    file.setFileExists(true);
    ASSERT_TRUE(file.openFile(path));
    EXPECT_EQ(Compact(file.readData("A1")), R"([["2024-03-05 10:20:00",2.5,"text"]])");
    EXPECT_EQ(Compact(file.readLine(1)), R"(["2024-03-05 10:20:00","2.50000000","text"])");
    EXPECT_TRUE(file.selectSheetByIndex(2));
    EXPECT_EQ(file.getRowCount(), 1);
    EXPECT_EQ(Compact(file.readData("B2")), "[[7.0]]");
    EXPECT_EQ(Compact(file.readData("A1")), R"([["",""],["",7.0]])");
    EXPECT_TRUE(file.writeData("A1", Parse("[[1]]")));
    // A second open of the same object drops the first workbook unsaved.
    ASSERT_TRUE(file.openFile(path));
    EXPECT_EQ(Compact(file.readData("A1")), R"([["2024-03-05 10:20:00",2.5,"text"]])");
  }
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

}  // namespace
}  // namespace duvo3
