/*
 * Runs one headless office process over its UNO bridge and keeps one workbook open in it. Open
 * starts the office when there is no desktop yet. StartOffice finds the program folder, makes a
 * temporary profile and picks a pipe name, then LaunchOffice forks soffice.bin and Connect polls
 * the pipe until the bridge answers. UsedArea, Read, Write and Select all work on the active
 * sheet, taken from the view when the document has one and from activeSheet_ otherwise.
 * SaveAndClose ends in End, which closes the document, terminates the desktop, reaps or kills the
 * process and deletes the profile.
 */
#include "services/office/calc_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>

#include "services/common/office_protocol.h"

namespace duvo3::office {

namespace {

using namespace css;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;
using rtl::OUString;

// The office's own status when it wants to be started again (a fresh profile asks for it once
// after setting itself up); its launcher would restart it, and so do we.
constexpr int kOfficeRestartStatuses[] = {79, 81};
// Starting an office takes seconds, much more on a loaded machine.
constexpr auto kConnectTimeout = std::chrono::seconds(90);
// Used both by Connect between attempts and by End between checks for the office's exit.
constexpr auto kConnectPoll = std::chrono::milliseconds(100);
// How long End lets a terminated office exit by itself before it is killed.
constexpr auto kOfficeEndWait = std::chrono::seconds(10);
constexpr const char* kOfficeProgram = "soffice.bin";
constexpr const char* kDefaultProgramFolder = "/usr/lib/libreoffice/program";
// Save-as always uses this filter, so the file is written in the 97-2003 format whatever the
// path's extension.
constexpr const char* kExcel97Filter = "MS Excel 97";
// Loaded instead of a file when Open is asked to add a workbook: a new, empty spreadsheet.
constexpr const char* kNewWorkbookUrl = "private:factory/scalc";

// The length is passed, so the whole string is converted and not cut at an embedded NUL.
OUString Wide(const std::string& utf8) {
  return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}
// getStr points into a temporary OString, so it is copied into the std::string before that
// temporary goes away.
std::string Narrow(const OUString& text) { return text.toUtf8().getStr(); }

// False both for a missing file and for one this process may not execute.
bool IsProgram(const std::filesystem::path& path) { return access(path.c_str(), X_OK) == 0; }

// The office's program folder: where the "soffice" on the search path really lives, else the
// usual place; empty when no office is installed.
std::string FindProgramFolder() {
  // An unset PATH is treated as an empty one.
  const char* searchPath = std::getenv("PATH");
  std::string paths = searchPath ? searchPath : "";
  std::size_t start = 0;
  // Each pass takes the text up to the next ':' (or the end). For "/usr/bin:/opt" the candidates
  // are "/usr/bin/soffice" (start 0, end 8), then "/opt/soffice" (start 9, end 13), and start 14
  // ends the loop. With "<=", an empty last entry is tried as well, as "soffice" relative to the
  // current folder.
  while (start <= paths.size()) {
    std::size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    const std::filesystem::path candidate = std::filesystem::path(paths.substr(start, end - start)) / "soffice";
    std::error_code ignored;
    if (IsProgram(candidate)) {
      // canonical follows symbolic links, so a "soffice" link leads to the real install.
      // soffice.bin must sit in that folder because LaunchOffice runs it directly and Connect
      // reads fundamentalrc from the same folder.
      const std::filesystem::path folder = std::filesystem::canonical(candidate, ignored).parent_path();
      if (!ignored && IsProgram(folder / kOfficeProgram)) return folder.string();
    }
    start = end + 1;
  }
  // Only reached when no PATH entry gave a usable folder.
  if (IsProgram(std::filesystem::path(kDefaultProgramFolder) / kOfficeProgram)) return kDefaultProgramFolder;
  return {};
}

// Empty when the path cannot be turned into a file URL; Open treats that as a failure.
std::string FileUrl(const std::string& path) {
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(Wide(path), url) != osl::FileBase::E_None) return {};
  return Narrow(url);
}

beans::PropertyValue Property(const char* name, const uno::Any& value) {
  beans::PropertyValue property;
  property.Name = OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

// The automation server takes A1 references only: a column, a row, and optionally ":" and a
// second cell. Anything else is refused before the office reads it its own way.
bool IsRangeText(const std::string& text) {
  // A plain scan: the text comes from a script and may be of any length.
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Returns the index just past a run of letters followed by a run of digits, starting at i, or
  // npos when either run is empty. Run lengths are not limited, so the office still judges whether
  // a cell exists.
  const auto cellEnd = [&](std::size_t i) -> std::size_t {
    const std::size_t letters = i;
    while (i < text.size() && isLetter(text[i])) ++i;
    if (i == letters) return std::string::npos;
    const std::size_t digits = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i == digits ? std::string::npos : i;
  };
  std::size_t end = cellEnd(0);
  // Traces: "B12:C3" gives 3, then a second cell from 4 ends at 6, which is the length, so it is
  // accepted. "B12:" fails because the second cell has no letters, and "A1B" fails because 2 is
  // not the length 3. An empty text, or any failed cell, leaves npos, which never equals the
  // length.
  if (end != std::string::npos && end < text.size() && text[end] == ':') end = cellEnd(end + 1);
  return end == text.size();
}

template <typename T>
T Get(const Reference<beans::XPropertySet>& properties, const char* name) {
  // If the property holds a type that cannot be extracted as T, the extraction does nothing and
  // T{} (0 for numbers) is returned.
  T value{};
  properties->getPropertyValue(OUString::createFromAscii(name)) >>= value;
  return value;
}

}  // namespace

void CalcSession::Open(const std::string& path, bool exists) {
  // The member named in a failure tells an open of an existing file apart from an add.
  const char* member = exists ? kMemberOpen : kMemberAdd;
  // The office is started once per session; later calls of Open reuse the running desktop.
  if (!desktop_.is()) StartOffice();
  path_ = path;
  const std::string url = exists ? FileUrl(path) : kNewWorkbookUrl;
  if (url.empty()) throw SessionFailure::Member(member, kCodeException);
  // Hidden: no window, even on a display; macros of an opened file never run.
  const beans::PropertyValue properties[] = {Property("Hidden", uno::Any(true)),
                                             Property("MacroExecutionMode", uno::Any(sal_Int16(0)))};
  const uno::Sequence<beans::PropertyValue> arguments(properties, 2);
  Reference<frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
  Reference<lang::XComponent> document;
  try {
    // Load exceptions are swallowed here so that they end in the same member failure as a null
    // document below.
    document = loader->loadComponentFromURL(Wide(url), "_blank", 0, arguments);
  } catch (const uno::Exception&) {
  }
  if (!document.is()) throw SessionFailure::Member(member, kCodeException);
  // The loaded document is closed again before failing, so it is never kept in document_.
  if (!Reference<sheet::XSpreadsheetDocument>(document, UNO_QUERY).is()) {
    // Another kind of document (a text file, a drawing): not a workbook.
    Reference<util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
    throw SessionFailure::Member(member, kCodeException);
  }
  document_ = document;
  // A new workbook starts on its first sheet when it has no view.
  activeSheet_ = -1;
}

Reference<sheet::XSpreadsheetDocument> CalcSession::Document() {
  Reference<sheet::XSpreadsheetDocument> document(document_, UNO_QUERY);
  // Whatever the caller, a missing workbook is reported under the used-range member.
  if (!document.is()) throw SessionFailure::Member(kMemberUsedRange, kCodeException);
  return document;
}

Reference<sheet::XSpreadsheet> CalcSession::ActiveSheet() {
  Reference<sheet::XSpreadsheetDocument> document = Document();
  Reference<frame::XModel> model(document, UNO_QUERY_THROW);
  // A hidden load may have no spreadsheet view. In that case the sheet chosen by Select, or the
  // first sheet while activeSheet_ is -1, is used.
  Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
  if (view.is()) return view->getActiveSheet();
  Reference<container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
  return Reference<sheet::XSpreadsheet>(sheets->getByIndex(activeSheet_ < 0 ? 0 : activeSheet_), UNO_QUERY_THROW);
}

Json::Value CalcSession::UsedArea() {
  Reference<sheet::XSheetCellCursor> cursor = ActiveSheet()->createCursor();
  Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
  // The cursor is collapsed to the start of the used area and then stretched to its end, so it
  // covers the whole used area.
  used->gotoStartOfUsedArea(false);
  used->gotoEndOfUsedArea(true);
  const table::CellRangeAddress area = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
  Json::Value answer(Json::objectValue);
  // Office addresses count from zero; the answer counts from one, row before column. A used area
  // of B2:D5 answers first [2,2] and last [5,4].
  answer[kFirst].append(area.StartRow + 1);
  answer[kFirst].append(area.StartColumn + 1);
  answer[kLast].append(area.EndRow + 1);
  answer[kLast].append(area.EndColumn + 1);
  return answer;
}

namespace {

Reference<table::XCellRange> RangeOf(const Reference<sheet::XSpreadsheet>& sheet, const std::string& text) {
  // Text that is not an A1 reference never reaches the office. A name the office still rejects, by
  // exception or a null range, gets the same failure.
  if (!IsRangeText(text)) throw SessionFailure::Member(kMemberRange, kCodeRangeFailed);
  try {
    Reference<table::XCellRange> range = sheet->getCellRangeByName(Wide(text));
    if (range.is()) return range;
  } catch (const uno::RuntimeException&) {
  }
  throw SessionFailure::Member(kMemberRange, kCodeRangeFailed);
}

// A boolean read from a 97-2003 file comes back as the formula TRUE() or FALSE() in a number
// format of no kind.
void MarkBooleanFormulas(const Reference<table::XCellRange>& range, const table::CellRangeAddress& base,
                         Json::Value& rows) {
  // Only formula cells whose result is a number are examined.
  Reference<sheet::XSheetCellRanges> formulas =
      Reference<sheet::XCellRangesQuery>(range, UNO_QUERY_THROW)->queryFormulaCells(sheet::FormulaResult::VALUE);
  if (!formulas.is()) return;
  // The returned addresses are relative to the sheet, so the range's own start is subtracted. For
  // a range at B2 (base row 1, column 1), a formula in C3 (row 2, column 2) lands in rows[1][1].
  for (const table::CellRangeAddress& area : formulas->getRangeAddresses()) {
    for (sal_Int32 r = area.StartRow; r <= area.EndRow; ++r) {
      for (sal_Int32 c = area.StartColumn; c <= area.EndColumn; ++c) {
        const std::string formula =
            Narrow(range->getCellByPosition(c - base.StartColumn, r - base.StartRow)->getFormula());
        // Only these two exact formula texts count. Such a cell's number entry is replaced by a
        // boolean.
        const bool isTrue = formula == "=TRUE()";
        if (!isTrue && formula != "=FALSE()") continue;
        Json::Value& cell = rows[r - base.StartRow][c - base.StartColumn];
        cell = Json::Value(Json::objectValue);
        cell[kBoolCell] = isTrue;
      }
    }
  }
}

}  // namespace

void CalcSession::Write(const std::string& rangeText, const Json::Value& rows) {
  Reference<table::XCellRange> range = RangeOf(ActiveSheet(), rangeText);
  std::vector<std::pair<sal_Int32, sal_Int32>> booleans;
  // The array takes its shape from the JSON, not from the range, and each row keeps its own
  // length.
  uno::Sequence<uno::Sequence<uno::Any>> data(static_cast<sal_Int32>(rows.size()));
  for (sal_Int32 r = 0; r < data.getLength(); ++r) {
    const Json::Value& row = rows[r];
    uno::Sequence<uno::Any> cells(static_cast<sal_Int32>(row.size()));
    for (sal_Int32 c = 0; c < cells.getLength(); ++c) {
      const Json::Value& cell = row[c];
      if (cell.isBool()) {
        // The office keeps a boolean as the number 1 or 0 in a boolean format.
        cells.getArray()[c] <<= cell.asBool() ? 1.0 : 0.0;
        // Kept as (column, row) because getCellByPosition takes the column first.
        booleans.emplace_back(c, r);
      } else if (cell.isNumeric()) {
        cells.getArray()[c] <<= cell.asDouble();
      } else {
        // A null cell becomes empty text; jsoncpp throws for an array or object, which the caller
        // reports as a failed request.
        cells.getArray()[c] <<= Wide(cell.asString());
      }
    }
    data.getArray()[r] = cells;
  }
  try {
    // Any RuntimeException from the office while storing the array is reported under the value
    // member.
    Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
  } catch (const uno::RuntimeException&) {
    throw SessionFailure::Member(kMemberValue, kCodeException);
  }
  // Formats are applied only after the values are stored, and only when some cell was a boolean.
  if (booleans.empty()) return;
  Reference<util::XNumberFormatsSupplier> supplier(document_, UNO_QUERY_THROW);
  Reference<util::XNumberFormatTypes> types(supplier->getNumberFormats(), UNO_QUERY_THROW);
  // The standard logical format for the default locale, applied to each boolean cell one by one.
  const sal_Int32 booleanFormat = types->getStandardFormat(util::NumberFormat::LOGICAL, lang::Locale());
  for (const auto& [column, row] : booleans) {
    Reference<beans::XPropertySet> cell(range->getCellByPosition(column, row), UNO_QUERY_THROW);
    cell->setPropertyValue("NumberFormat", uno::Any(booleanFormat));
  }
}

Json::Value CalcSession::Read(const std::string& rangeText) {
  Reference<table::XCellRange> range = RangeOf(ActiveSheet(), rangeText);
  const uno::Sequence<uno::Sequence<uno::Any>> data = Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->getDataArray();
  Json::Value rows(Json::arrayValue);
  // An empty cell, or a value that is neither a number nor text, stays a JSON null.
  for (const uno::Sequence<uno::Any>& row : data) {
    Json::Value cells(Json::arrayValue);
    for (const uno::Any& value : row) {
      Json::Value cell(Json::nullValue);
      double number = 0;
      OUString text;
      // Tried first, so a numeric value is never taken as text.
      if (value >>= number) {
        cell[kNumberCell] = number;
      } else if (value >>= text) {
        cell[kTextCell] = Narrow(text);
      }
      cells.append(cell);
    }
    rows.append(cells);
  }
  // Numbers carry their kind in their format: a boolean or a date is a number shown as one.
  // The format ranges hold one format each, far fewer than the cells.
  const table::CellRangeAddress base = Reference<sheet::XCellRangeAddressable>(range, UNO_QUERY_THROW)->getRangeAddress();
  Reference<util::XNumberFormatsSupplier> supplier(document_, UNO_QUERY_THROW);
  Reference<util::XNumberFormats> formats = supplier->getNumberFormats();
  Reference<container::XIndexAccess> parts(
      Reference<sheet::XCellFormatRangesSupplier>(range, UNO_QUERY_THROW)->getCellFormatRanges(), UNO_QUERY_THROW);
  for (sal_Int32 i = 0; i < parts->getCount(); ++i) {
    Reference<beans::XPropertySet> part(parts->getByIndex(i), UNO_QUERY_THROW);
    // Type is a bitmask. LOGICAL is tested before DATE, and a format of any other kind leaves its
    // cells untouched.
    const sal_Int16 type = Get<sal_Int16>(formats->getByKey(Get<sal_Int32>(part, "NumberFormat")), "Type");
    const char* kind = (type & util::NumberFormat::LOGICAL) ? kBoolCell
                       : (type & util::NumberFormat::DATE) ? kDateCell
                                                           : nullptr;
    if (!kind) continue;
    const table::CellRangeAddress area = Reference<sheet::XCellRangeAddressable>(part, UNO_QUERY_THROW)->getRangeAddress();
    for (sal_Int32 r = area.StartRow; r <= area.EndRow; ++r) {
      for (sal_Int32 c = area.StartColumn; c <= area.EndColumn; ++c) {
        Json::Value& cell = rows[r - base.StartRow][c - base.StartColumn];
        // Only cells read as numbers change kind, so a text in a date-formatted cell stays text.
        if (!cell.isMember(kNumberCell)) continue;
        const double number = cell[kNumberCell].asDouble();
        cell = Json::Value(Json::objectValue);
        // Comparing the pointer is enough because kind is always one of the two constants.
        if (kind == kBoolCell) {
          cell[kBoolCell] = number != 0;
        } else {
          cell[kDateCell] = number;
        }
      }
    }
  }
  // Run last, because boolean formulas from a 97-2003 file have no logical format for the pass
  // above to find.
  MarkBooleanFormulas(range, base, rows);
  return rows;
}

void CalcSession::Select(int index) {
  Reference<container::XIndexAccess> sheets(Document()->getSheets(), UNO_QUERY_THROW);
  // The index counts from one: 0, a negative value or more than the sheet count fails with a bad
  // index.
  if (index < 1 || index > sheets->getCount()) throw SessionFailure::Member(kMemberItem, kCodeBadIndex);
  Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(index - 1), UNO_QUERY_THROW);
  Reference<sheet::XSpreadsheetView> view(Reference<frame::XModel>(document_, UNO_QUERY_THROW)->getCurrentController(),
                                          UNO_QUERY);
  if (view.is()) view->setActiveSheet(sheet);
  // Stored even when a view exists, so ActiveSheet can fall back on it if no view is found later.
  activeSheet_ = index - 1;
}

// Save-as writes to the path given at Open and overwrites any file there; a plain save stores
// where the document was loaded from. A failed store throws before End, so the office keeps
// running.
void CalcSession::SaveAndClose(bool saveAs) {
  Reference<frame::XStorable> storable(document_, UNO_QUERY);
  if (!storable.is()) throw SessionFailure::Member(saveAs ? kMemberSaveAs : kMemberSave, kCodeException);
  try {
    if (saveAs) {
      const std::string url = FileUrl(path_);
      const beans::PropertyValue properties[] = {
          Property("FilterName", uno::Any(OUString::createFromAscii(kExcel97Filter))),
          Property("Overwrite", uno::Any(true))};
      const uno::Sequence<beans::PropertyValue> arguments(properties, 2);
      storable->storeAsURL(Wide(url), arguments);
    } else {
      storable->store();
    }
  } catch (const uno::Exception&) {
    throw SessionFailure::Member(saveAs ? kMemberSaveAs : kMemberSave, kCodeException);
  }
  End();
}

// Every step tolerates failure and clears its state, so a second call, from the destructor after
// main's call, does nothing.
void CalcSession::End() {
  try {
    if (document_.is()) {
      Reference<util::XCloseable> closeable(document_, UNO_QUERY);
      if (closeable.is()) {
        closeable->close(true);
      } else {
        document_->dispose();
      }
    }
  } catch (const uno::Exception&) {
  }
  document_.clear();
  try {
    // terminate is asked for even when no document was open.
    if (desktop_.is()) desktop_->terminate();
  } catch (const uno::Exception&) {
    // The bridge goes down with the office: a terminate that ends it reports a disposed bridge.
  }
  desktop_.clear();
  remote_.clear();
  // Polls every 100 ms for up to 10 seconds. After that the office is killed and a blocking
  // waitpid reaps it, so no zombie stays behind.
  if (office_ > 0) {
    const auto deadline = std::chrono::steady_clock::now() + kOfficeEndWait;
    while (waitpid(office_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(office_, SIGKILL);
        waitpid(office_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(kConnectPoll);
    }
    office_ = -1;
  }
  if (!profileFolder_.empty()) {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing, which matters when End runs from the
    // destructor.
    std::filesystem::remove_all(profileFolder_, ignored);
    profileFolder_.clear();
  }
}

// The steps run in order: program folder, profile folder, pipe name, launch, then connect. A
// failure throws a fault and leaves whatever was already set for End to clean up.
void CalcSession::StartOffice() {
  programFolder_ = FindProgramFolder();
  if (programFolder_.empty()) throw SessionFailure::Fault(kFaultNoOffice);
  // mkdtemp replaces the X's in place, so the template must be a writable array.
  char folder[] = "/tmp/duvo3-office-XXXXXX";
  if (!mkdtemp(folder)) throw SessionFailure::Fault(kFaultOfficeStart);
  profileFolder_ = folder;
  std::random_device random;
  // The process id plus a random number keeps the pipes of helpers running at the same time apart.
  pipeName_ = "duvo3office" + std::to_string(getpid()) + "_" + std::to_string(random());
  office_ = LaunchOffice();
  if (office_ < 0) throw SessionFailure::Fault(kFaultOfficeStart);
  Connect(office_);
}

pid_t CalcSession::LaunchOffice() {
  const std::string program = programFolder_ + "/" + kOfficeProgram;
  // The profile is passed as a file URL, so the office writes its settings only inside the
  // temporary folder.
  const std::vector<std::string> arguments = {
      program, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
      "-env:UserInstallation=" + FileUrl(profileFolder_),
      "--accept=pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext"};
  // argv is built before fork, so the child only uses memory that is already prepared.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  // The parent gets the child's id, or -1 when fork failed, which StartOffice and Connect treat as
  // a failed start.
  if (child != 0) return child;
  // The office dies with the helper, however the helper ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent ended before prctl took effect, no signal would ever come, so the child leaves
  // at once.
  if (getppid() != parent) _exit(1);
  // Our protocol socket stays with us: the client sees the helper's end only when the helper
  // is gone. The office's chatter goes nowhere.
  const int nothing = open("/dev/null", O_RDWR);
  dup2(nothing, 0);
  dup2(nothing, 1);
  dup2(nothing, 2);
  // execv returns only when the program could not be run.
  execv(program.c_str(), argv.data());
  _exit(kExitCannotRun);
}

// The process id is taken by reference because a restart replaces it, and the caller's office_
// must follow.
void CalcSession::Connect(pid_t& office) {
  Reference<uno::XComponentContext> local;
  try {
    const std::string rc = "vnd.sun.star.pathname:" + programFolder_ + "/fundamentalrc";
    // Points the local UNO runtime at the installed office's bootstrap file before the initial
    // context is created.
    setenv("URE_BOOTSTRAP", rc.c_str(), 1);
    local = cppu::defaultBootstrap_InitialComponentContext();
  } catch (const uno::Exception&) {
    throw SessionFailure::Fault(kFaultOfficeStart);
  }
  Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
  const OUString url = Wide("uno:pipe,name=" + pipeName_ + ";urp;StarOffice.ComponentContext");
  const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
  for (;;) {
    try {
      // NoConnectException means the pipe is not up yet, so polling goes on; any other exception
      // ends the start.
      remote_.set(resolver->resolve(url), UNO_QUERY_THROW);
      desktop_ = frame::Desktop::create(remote_);
      return;
    } catch (const connection::NoConnectException&) {
    } catch (const uno::Exception&) {
      throw SessionFailure::Fault(kFaultOfficeStart);
    }
    int status = 0;
    // If the office ended, only the restart statuses launch it again, with the same profile and
    // pipe name.
    if (waitpid(office, &status, WNOHANG) == office) {
      office = -1;
      const bool restart = WIFEXITED(status) && (WEXITSTATUS(status) == kOfficeRestartStatuses[0] ||
                                                  WEXITSTATUS(status) == kOfficeRestartStatuses[1]);
      if (!restart) throw SessionFailure::Fault(kFaultOfficeStart);
      office = LaunchOffice();
      if (office < 0) throw SessionFailure::Fault(kFaultOfficeStart);
    }
    // The deadline is counted from the first attempt, so restarts do not extend it.
    if (std::chrono::steady_clock::now() > deadline) throw SessionFailure::Fault(kFaultOfficeStart);
    std::this_thread::sleep_for(kConnectPoll);
  }
}

}  // namespace duvo3::office
