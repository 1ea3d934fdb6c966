// A spreadsheet workbook driven through an automation server: open or start one, move blocks
// of JSON values to and from its active sheet, save and quit. The server is the office helper
// program (kOfficeHelperProgram in the library folder, whose "bin" holds the web extension),
// one process per open workbook, so the office never runs inside the web process and a hung
// office can be ended.
//
// Operations throw XlsError with the texts below; they run on the thread that made the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <json/json.h>

#include "lib/base/error.h"

namespace duvo3 {

inline constexpr const char* kOfficeHelperProgram = "duvo3-office";

// The automation wrapper's texts (printf formats where they take values).
inline constexpr const char* kXlsNullDispatch = "NULL IDispatch passed to AutoWrap()";
inline constexpr const char* kXlsInvokeFailedFormat = "IDispatch::Invoke(\"%s\"=%08lx) failed w/err 0x%08lx";
inline constexpr const char* kXlsNoServer = "CLSIDFromProgID() failed";
inline constexpr const char* kXlsServerNotStarted = "Excel not registered properly";
// The operations' own texts.
inline constexpr const char* kXlsInvalidPosition = "invalid position";
inline constexpr const char* kXlsRowStartsAtOne = "index of row must start with 1";
inline constexpr const char* kXlsOutOfRange = "out of range";

class XlsError : public Error {
 public:
  using Error::Error;
};

// A = 1 ... Z = 26, AA = 27: each letter counts its code minus 64, in base 26.
int ColumnLettersToNumber(const std::string& letters);
// The inverse; 0 (or less) gives "".
std::string ColumnNumberToLetters(int number);
// A whole cell address split into its column (one or more characters that are not digits)
// and its row (the digits after them, to the end); nullopt when the text is not of that form.
// A plain scan: cell texts come from scripts and may be of any length.
struct CellAddressParts {
  std::string column;
  std::string row;
};
std::optional<CellAddressParts> SplitCellAddress(const std::string& cell);
// A date cell's value (days since 1899-12-30, the fraction the time of day) as
// "%Y-%m-%d %H:%M:%S"; "Invalid DateTime" outside the years 100 to 9999; "" without a date.
std::string FormatDateCell(std::optional<double> serial);
// The wrapper's text for a failed call of `member` with the error `code`.
std::string InvokeFailedText(const std::string& member, std::uint32_t code);

// How long a helper may take: its first answer comes after its office has started, which takes
// seconds and far longer on a loaded machine; a later one that takes a minute means a hung
// office; a helper told to end closes its workbook and its office first. A helper past its
// time is killed together with its office. Process-wide; tests shorten them.
struct OfficeTimeouts {
  std::chrono::milliseconds firstAnswer{150000};
  std::chrono::milliseconds answer{60000};
  std::chrono::milliseconds end{20000};
};
OfficeTimeouts& OfficeHelperTimeouts();

// The office helper of one open workbook: its process and the socket it reads requests from.
class OfficeHelper {
 public:
  // Starts the helper program; throws kXlsNoServer when it cannot be started.
  explicit OfficeHelper(const std::string& program);
  // Closes the socket, which makes the helper close its workbook unsaved and end its office,
  // and waits for it; a helper that does not end in time is killed with its office.
  ~OfficeHelper();
  OfficeHelper(const OfficeHelper&) = delete;
  OfficeHelper& operator=(const OfficeHelper&) = delete;

  // Sends one request and gives the answer. Throws the wrapper's texts: `member`'s failure
  // when the helper names one, when it ends or does not answer in time (it is then killed).
  Json::Value Call(const Json::Value& request, const char* member);
  // The helper has ended (it failed or was killed): it takes no more requests.
  bool ended() const { return pid_ < 0; }

 private:
  void Kill();

  pid_t pid_ = -1;
  int socket_ = -1;
  std::string pending_;  // what was read past the last answer
  bool answered_ = false;  // the helper has answered at least once
};

class XlsFile {
 public:
  XlsFile() = default;
  // Ends the helper of a workbook still open: the workbook is closed unsaved.
  ~XlsFile() = default;
  XlsFile(const XlsFile&) = delete;
  XlsFile& operator=(const XlsFile&) = delete;

  // True: openFile opens the file and closeFile saves it in place; false: openFile starts a
  // new workbook and closeFile saves it as the path in the 97-2003 format.
  void setFileExists(bool exists) { fileExists_ = exists; }
  bool fileExists() const { return fileExists_; }
  const std::string& path() const { return path_; }

  // A workbook already open is closed unsaved first.
  bool openFile(const std::string& path);
  // False without an open workbook.
  bool closeFile();
  bool writeData(const std::string& startCell, const Json::Value& rows);
  Json::Value readData(const std::string& startCell);
  Json::Value readLine(int row);
  int getRowCount();
  bool selectSheetByIndex(int index);

 private:
  struct UsedArea {
    int firstRow, firstColumn, lastRow, lastColumn;
    int rows() const { return lastRow - firstRow + 1; }
    int columns() const { return lastColumn - firstColumn + 1; }
  };
  // The helper's answer to a request on the open workbook; kXlsNullDispatch without one.
  Json::Value Request(const Json::Value& request, const char* member);
  UsedArea Used();
  Json::Value ReadRange(const std::string& range);

  std::string path_;
  bool fileExists_ = false;
  std::optional<OfficeHelper> helper_;
};

// How a script opens a workbook: the UTF-8 path in the code page, a path that is not absolute
// taken in the application folder; an existing file is opened, any other path gets a new
// workbook that closeFile saves there.
bool OpenScriptWorkbook(XlsFile& file, const std::string& utf8Path);

}  // namespace duvo3
