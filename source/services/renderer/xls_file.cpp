#include "services/renderer/xls_file.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/sysinfo/processes.h"
#include "services/common/office_protocol.h"

extern char** environ;

namespace duvo3 {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kEndPoll = std::chrono::milliseconds(20);

constexpr auto kGroupEndWait = std::chrono::seconds(2);

// True while a process of the group runs (a zombie has ended: its parent may never reap it).
bool GroupHasLiveProcess(pid_t group) {
  bool live = false;
  ForEachProcess("/proc", [&](long, const std::string& folder) {
    if (live) return;
    const std::optional<ProcessStat> stat = ReadProcessStat(folder + "/stat");
    if (stat && stat->group == group && !stat->ended()) live = true;
  });
  return live;
}

// The codes the automation layer gives when its server vanished or stopped answering.
constexpr std::uint32_t kCodeDisconnected = 0x80010108;
constexpr std::uint32_t kCodeTimeout = 0x8001011F;

// The dispatch ids the automation server gives its members.
struct MemberId {
  const char* member;
  unsigned long id;
};
constexpr MemberId kMemberIds[] = {
    {office::kMemberOpen, 0x783},   {office::kMemberAdd, 0xb5},   {office::kMemberRange, 0xc5},
    {office::kMemberValue, 0x6},    {office::kMemberItem, 0xaa},  {office::kMemberSave, 0x11b},
    {office::kMemberSaveAs, 0x785}, {office::kMemberUsedRange, 0x19c},
};

const char* const kDateInvalid = "Invalid DateTime";
// The dates a cell can hold: 100-01-01 to 9999-12-31, as days since 1899-12-30.
constexpr double kFirstDateSerial = -657434.0;
constexpr double kLastDateSerial = 2958466.0;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, long long& year, unsigned& month, unsigned& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  year = static_cast<long long>(yearOfEra) + era * 400;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  if (month <= 2) ++year;
}

struct CellAddress {
  int column;
  int row;
};

CellAddress ParseCellAddress(const std::string& cell) {
  const std::optional<CellAddressParts> parts = SplitCellAddress(cell);
  if (!parts) throw XlsError(kXlsInvalidPosition);
  const long row = std::strtol(parts->row.c_str(), nullptr, 10);
  return {ColumnLettersToNumber(parts->column), static_cast<int>(std::clamp<long>(row, 0, 1L << 30))};
}

// A block cell as the helper writes it: numbers, texts and booleans as they are; anything
// else, and a cell missing from a short row, as the empty text.
Json::Value WrittenCell(const Json::Value& value) {
  switch (value.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::stringValue:
    case Json::booleanValue:
      return value;
    default:
      return "";
  }
}

std::string Decimal(int n) { return std::to_string(n); }

}  // namespace

int ColumnLettersToNumber(const std::string& letters) {
  // Saturates as a row number does: a column far past any sheet's is refused by the office,
  // never wrapped into one that exists.
  constexpr long long kLargest = 1LL << 30;
  long long number = 0;
  for (char letter : letters) {
    number = number * 26 + (static_cast<unsigned char>(letter) - 64);
    if (number > kLargest) return static_cast<int>(kLargest);
  }
  return static_cast<int>(number);
}

std::string ColumnNumberToLetters(int number) {
  std::string letters;
  while (number > 0) {
    --number;
    letters.insert(letters.begin(), static_cast<char>('A' + number % 26));
    number /= 26;
  }
  return letters;
}

std::optional<CellAddressParts> SplitCellAddress(const std::string& cell) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto firstDigit = std::find_if(cell.begin(), cell.end(), isDigit);
  if (firstDigit == cell.begin() || firstDigit == cell.end() ||
      !std::all_of(firstDigit, cell.end(), isDigit)) {
    return std::nullopt;
  }
  return CellAddressParts{std::string(cell.begin(), firstDigit), std::string(firstDigit, cell.end())};
}

std::string FormatDateCell(std::optional<double> serial) {
  if (!serial) return "";
  const double value = *serial;
  if (!std::isfinite(value) || value < kFirstDateSerial || value >= kLastDateSerial) return kDateInvalid;
  // The whole part counts days from 1899-12-30 either way; the fraction is always the time of
  // that day, also before 1899-12-30 (-1.25 is 1899-12-29 06:00).
  long long days = static_cast<long long>(std::trunc(value));
  long long seconds = std::llround(std::fabs(value - static_cast<double>(days)) * 86400.0);
  if (seconds >= 86400) {  // rounded up to the next midnight
    seconds -= 86400;
    days += 1;
  }
  long long year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days - 25569, year, month, day);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", year, month, day, seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

std::string InvokeFailedText(const std::string& member, std::uint32_t code) {
  unsigned long id = 0;
  for (const MemberId& known : kMemberIds) {
    if (member == known.member) id = known.id;
  }
  char text[256];
  std::snprintf(text, sizeof text, kXlsInvokeFailedFormat, member.c_str(), id, static_cast<unsigned long>(code));
  return text;
}

// ---- OfficeHelper ----

OfficeTimeouts& OfficeHelperTimeouts() {
  static OfficeTimeouts timeouts;
  return timeouts;
}

OfficeHelper::OfficeHelper(const std::string& program) {
  int pair[2];
  // Close-on-exec keeps our end out of every other child, so the helper sees its input end
  // exactly when this object lets go of it.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw XlsError(kXlsNoServer);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  // A group of its own, so that a helper that hangs is killed together with its office; plain
  // signals, whatever this process blocks or ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  std::string programCopy = program;
  char* argv[] = {programCopy.data(), nullptr};
  const int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pair[1]);
  if (failed != 0) {
    close(pair[0]);
    pid_ = -1;
    throw XlsError(kXlsNoServer);
  }
  socket_ = pair[0];
}

OfficeHelper::~OfficeHelper() {
  if (socket_ >= 0) close(socket_);
  if (pid_ < 0) return;
  const auto deadline = Clock::now() + OfficeHelperTimeouts().end;
  for (;;) {
    const pid_t ended = waitpid(pid_, nullptr, WNOHANG);
    if (ended == pid_ || (ended < 0 && errno != EINTR)) return;
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(kEndPoll);
  }
  Kill();
}

void OfficeHelper::Kill() {
  if (pid_ < 0) return;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A killed process dies when it next runs; the caller goes on once the office has.
  const auto deadline = Clock::now() + kGroupEndWait;
  while (GroupHasLiveProcess(pid_) && Clock::now() < deadline) std::this_thread::sleep_for(kEndPoll);
  pid_ = -1;
}

Json::Value OfficeHelper::Call(const Json::Value& request, const char* member) {
  if (pid_ < 0) throw XlsError(InvokeFailedText(member, kCodeDisconnected));
  const std::string line = office::EncodeLine(request);
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t count = send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  const OfficeTimeouts& timeouts = OfficeHelperTimeouts();
  const auto deadline = Clock::now() + (answered_ ? timeouts.answer : timeouts.firstAnswer);
  std::size_t end;
  while ((end = pending_.find('\n')) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable{socket_, POLLIN, 0};
    const int ready = left > 0 ? poll(&readable, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      Kill();
      throw XlsError(InvokeFailedText(member, kCodeTimeout));
    }
    char buffer[65536];
    const ssize_t count = ready > 0 ? read(socket_, buffer, sizeof buffer) : -1;
    if (count < 0 && errno == EINTR) continue;
    if (count > 0) {
      pending_.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    // The helper is gone. Before its first answer that means it could not run at all (the
    // office's libraries are missing) or could not start the office.
    int status = 0;
    const bool reaped = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    if (!answered_) {
      const bool cannotRun = reaped && WIFEXITED(status) && WEXITSTATUS(status) == office::kExitCannotRun;
      throw XlsError(cannotRun ? kXlsNoServer : kXlsServerNotStarted);
    }
    throw XlsError(InvokeFailedText(member, kCodeDisconnected));
  }
  const std::string text = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  answered_ = true;
  const std::optional<Json::Value> decoded = office::DecodeLine(text);
  if (!decoded) throw XlsError(InvokeFailedText(member, office::kCodeException));
  const Json::Value& answer = *decoded;
  if (answer[office::kOk].asBool()) return answer;
  const std::string fault = answer[office::kFault].asString();
  if (fault == office::kFaultNoOffice) throw XlsError(kXlsNoServer);
  if (fault == office::kFaultOfficeStart) throw XlsError(kXlsServerNotStarted);
  throw XlsError(InvokeFailedText(answer[office::kMember].asString(), answer[office::kCode].asUInt()));
}

// ---- XlsFile ----

Json::Value XlsFile::Request(const Json::Value& request, const char* member) {
  if (!helper_) throw XlsError(kXlsNullDispatch);
  try {
    return helper_->Call(request, member);
  } catch (...) {
    // A helper that ended holds no workbook any more.
    if (helper_->ended()) helper_.reset();
    throw;
  }
}

bool XlsFile::openFile(const std::string& path) {
  path_ = path;
  // One workbook, one office: the one opened before is closed unsaved.
  helper_.reset();
  // A FIFO, a device or a socket is no workbook to open or to save over, and a text holding
  // NUL names no file: the office would take the file its text before the NUL names.
  if (HoldsNul(path) || IsSpecialFile(DiskPath(path))) {
    throw XlsError(InvokeFailedText(office::kMemberOpen, office::kCodeException));
  }
  helper_.emplace(ProcessSettings().dll_folder + kOfficeHelperProgram);
  Json::Value request(Json::objectValue);
  request[office::kOp] = office::kOpOpen;
  request[office::kPath] = path_;
  request[office::kExists] = fileExists_;
  try {
    Request(request, fileExists_ ? office::kMemberOpen : office::kMemberAdd);
  } catch (...) {
    helper_.reset();
    throw;
  }
  return true;
}

bool XlsFile::closeFile() {
  if (!helper_) return false;
  Json::Value request(Json::objectValue);
  request[office::kOp] = office::kOpClose;
  request[office::kSaveAs] = !fileExists_;
  Request(request, fileExists_ ? office::kMemberSave : office::kMemberSaveAs);
  fileExists_ = true;
  // The helper ends its office before it answers; it ends itself right after.
  helper_.reset();
  return true;
}

XlsFile::UsedArea XlsFile::Used() {
  Json::Value request(Json::objectValue);
  request[office::kOp] = office::kOpUsed;
  const Json::Value answer = Request(request, office::kMemberUsedRange);
  const Json::Value& first = answer[office::kFirst];
  const Json::Value& last = answer[office::kLast];
  return {first[0].asInt(), first[1].asInt(), last[0].asInt(), last[1].asInt()};
}

Json::Value XlsFile::ReadRange(const std::string& range) {
  Json::Value request(Json::objectValue);
  request[office::kOp] = office::kOpRead;
  request[office::kRange] = range;
  return Request(request, office::kMemberRange)[office::kCells];
}

bool XlsFile::writeData(const std::string& startCell, const Json::Value& rows) {
  if (!helper_) throw XlsError(kXlsNullDispatch);
  // An object counts its members as rows, like an array.
  std::vector<const Json::Value*> rowList;
  if (rows.isArray() || rows.isObject()) {
    for (const Json::Value& row : rows) rowList.push_back(&row);
  }
  std::size_t columns = 0;
  for (const Json::Value* row : rowList) {
    if (row->isArray() || row->isObject()) columns = std::max<std::size_t>(columns, row->size());
  }
  Json::Value cells(Json::arrayValue);
  for (const Json::Value* row : rowList) {
    Json::Value line(Json::arrayValue);
    if (row->isArray() || row->isObject()) {
      for (const Json::Value& cell : *row) line.append(WrittenCell(cell));
    }
    while (line.size() < columns) line.append("");
    cells.append(line);
  }
  const CellAddress start = ParseCellAddress(startCell);
  const std::string range = startCell + ":" + ColumnNumberToLetters(start.column + static_cast<int>(columns) - 1) +
                            Decimal(start.row + static_cast<int>(rowList.size()) - 1);
  Json::Value request(Json::objectValue);
  request[office::kOp] = office::kOpWrite;
  request[office::kRange] = range;
  request[office::kCells] = cells;
  Request(request, office::kMemberRange);
  return true;
}

namespace {

Json::Value BlockCell(const Json::Value& cell) {
  if (cell.isMember(office::kNumberCell)) return Json::Value(cell[office::kNumberCell].asDouble());
  if (cell.isMember(office::kTextCell)) return cell[office::kTextCell];
  if (cell.isMember(office::kBoolCell)) return cell[office::kBoolCell];
  if (cell.isMember(office::kDateCell)) return FormatDateCell(cell[office::kDateCell].asDouble());
  return "";
}

std::string LineCell(const Json::Value& cell) {
  if (cell.isMember(office::kNumberCell)) {
    char text[400];
    std::snprintf(text, sizeof text, "%.8f", cell[office::kNumberCell].asDouble());
    return text;
  }
  if (cell.isMember(office::kTextCell)) return cell[office::kTextCell].asString();
  if (cell.isMember(office::kDateCell)) return FormatDateCell(cell[office::kDateCell].asDouble());
  return "";
}

}  // namespace

Json::Value XlsFile::readData(const std::string& startCell) {
  const UsedArea used = Used();
  const CellAddress start = ParseCellAddress(startCell);
  // The block ends at the last used row and column, wherever the used area starts.
  const int rowCount = used.lastRow - start.row + 1;
  const int columnCount = used.lastColumn - start.column + 1;
  Json::Value rows(Json::arrayValue);
  if (rowCount <= 0 || columnCount <= 0) return rows;
  const Json::Value cells =
      ReadRange(startCell + ":" + ColumnNumberToLetters(used.lastColumn) + Decimal(used.lastRow));
  for (int r = 0; r < rowCount; ++r) {
    Json::Value row(Json::arrayValue);
    for (int c = 0; c < columnCount; ++c) row.append(BlockCell(cells[r][c]));
    rows.append(row);
  }
  return rows;
}

Json::Value XlsFile::readLine(int row) {
  if (row < 1) throw XlsError(kXlsRowStartsAtOne);
  const UsedArea used = Used();
  if (row > used.rows()) throw XlsError(kXlsOutOfRange);
  const Json::Value cells =
      ReadRange("A" + Decimal(row) + ":" + ColumnNumberToLetters(used.columns()) + Decimal(row));
  Json::Value texts(Json::arrayValue);
  for (int c = 0; c < used.columns(); ++c) texts.append(LineCell(cells[0][c]));
  return texts;
}

int XlsFile::getRowCount() { return Used().rows(); }

bool XlsFile::selectSheetByIndex(int index) {
  Json::Value request(Json::objectValue);
  request[office::kOp] = office::kOpSelect;
  request[office::kIndex] = index;
  Request(request, office::kMemberItem);
  return true;
}

bool OpenScriptWorkbook(XlsFile& file, const std::string& utf8Path) {
  std::string path = PathFromScriptText(utf8Path);
  if (path.empty() || path[0] != '/') path = ProcessSettings().app_folder + path;
  file.setFileExists(CanOpenFile(path));
  return file.openFile(path);
}

}  // namespace duvo3
