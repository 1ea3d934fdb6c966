#include "services/renderer/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <json/json.h>

#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A database file by its plain name (no URI forms), made when missing; extensions stay
// unloadable (SQLite's default). `connection` holds whatever handle SQLite made, even a failed
// one, so that it is closed. A FIFO or a device is no database (SQLite would open a FIFO and
// its reads would wait for a writer), and a text holding NUL names no file (SQLite would open
// the one its text before the NUL names); the empty path keeps its meaning, a temporary
// database.
int OpenConnection(const std::string& path, SqliteConnection& connection) {
  const std::string diskPath = DiskPath(path);
  if (HoldsNul(path) || IsSpecialFile(diskPath)) return SQLITE_CANTOPEN;
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(diskPath.c_str(), &opened,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  connection.reset(opened);
  return result;
}

// How long a statement waits for a lock that another connection holds.
constexpr int kBusyWaitMilliseconds = 5000;

struct TableFreer {
  void operator()(char** table) const { sqlite3_free_table(table); }
};

// SQLite's own message, which it allocated and we release.
std::string TakeSqliteText(char* message) {
  std::string text = message ? message : "";
  sqlite3_free(message);
  return text;
}

// The first statement of the text, or null when SQLite refuses it or it holds none.
Statement Prepare(sqlite3* connection, const std::string& sql) {
  sqlite3_stmt* prepared = nullptr;
  sqlite3_prepare_v2(connection, sql.c_str(), -1, &prepared, nullptr);
  return Statement(prepared);
}

// The rows are written straight as text, byte for byte what JsonToText makes of the same rows
// as JSON values (compact, UTF-8 kept, members in byte order of their names): building the
// values first doubled the time of a large query.

bool NeedsEscape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// A JSON string of the cell's text; a NULL is the empty string.
void AppendQuoted(std::string& out, const char* text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const char* c = text ? text : "";
  while (*c != '\0') {
    const char* run = c;
    while (*c != '\0' && !NeedsEscape(*c)) ++c;
    out.append(run, c);
    if (*c == '\0') break;
    switch (*c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[static_cast<unsigned char>(*c) >> 4];
        out += kHex[*c & 0xf];
    }
    ++c;
  }
  out += '"';
}

// A cell of the object form: a text that begins like a JSON object or array becomes the value
// it spells, anything else a JSON string. A text nested deeper than the JSON reader goes stays
// the string it is: a cell is the table's data and never fails the whole query.
void AppendObjectCell(std::string& out, const char* cell) {
  if (cell && (cell[0] == '{' || cell[0] == '[')) {
    Json::Value value;
    try {
      value = ParseJsonText(cell);
    } catch (const Error&) {
      AppendQuoted(out, cell);
      return;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    out += Json::writeString(builder, value);
  } else {
    AppendQuoted(out, cell);
  }
}

// The columns of the object form in the order its members appear: by name in byte order, and
// of columns with the same name only the last.
std::vector<int> MemberColumns(char** names, int columnCount) {
  std::vector<int> columns;
  for (int column = 0; column < columnCount; ++column) columns.push_back(column);
  auto name = [names](int column) { return std::string_view(names[column] ? names[column] : ""); };
  std::stable_sort(columns.begin(), columns.end(), [&](int a, int b) { return name(a) < name(b); });
  std::vector<int> kept;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i + 1 < columns.size() && name(columns[i]) == name(columns[i + 1])) continue;
    kept.push_back(columns[i]);
  }
  return kept;
}

}  // namespace

void SqliteConnectionCloser::operator()(sqlite3* connection) const { sqlite3_close(connection); }

SqliteDb::SqliteDb(std::string name) : name_(std::move(name)) {}

bool SqliteDb::Fail(std::string text) {
  errorText_ = std::move(text);
  return false;
}

bool SqliteDb::FailWithSqliteMessage() { return Fail(sqlite3_errmsg(connection_.get())); }

bool SqliteDb::Open(const std::string& path) {
  errorText_.clear();
  connection_.reset();
  SqliteConnection opened;
  const int result = OpenConnection(path, opened);
  if (result != SQLITE_OK) return Fail(opened ? sqlite3_errmsg(opened.get()) : sqlite3_errstr(result));
  // Connections of other pages and processes may write the same file: a locked database is
  // waited for a while rather than failing the statement at once.
  sqlite3_busy_timeout(opened.get(), kBusyWaitMilliseconds);
  connection_ = std::move(opened);
  return true;
}

bool SqliteDb::Start() {
  errorText_.clear();
  return connection_ ? true : Fail(kDbNotOpenError);
}

bool SqliteDb::RunSql(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(connection_.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
    return Fail(TakeSqliteText(message));
  }
  return true;
}

bool SqliteDb::ExecSql(const std::string& sql) { return Start() && RunSql(sql.c_str()); }

std::string SqliteDb::Query(const std::string& sql, bool rowsAsArrays) {
  if (!Start()) return "[]";
  char** cells = nullptr;
  int rowCount = 0;
  int columnCount = 0;
  char* message = nullptr;
  const int result = sqlite3_get_table(connection_.get(), sql.c_str(), &cells, &rowCount, &columnCount, &message);
  std::unique_ptr<char*, TableFreer> table(cells);
  if (result != SQLITE_OK) {
    Fail(TakeSqliteText(message));
    return "[]";
  }
  if (rowCount == 0) return "[]";
  // Row 0 of the table holds the column names.
  const std::vector<int> members = rowsAsArrays ? std::vector<int>() : MemberColumns(cells, columnCount);
  std::vector<std::string> keys;
  for (int column : members) {
    AppendQuoted(keys.emplace_back(), cells[column]);
    keys.back() += ':';
  }
  std::string text = "[";
  for (int row = 0; row < rowCount; ++row) {
    char** rowCells = cells + static_cast<std::size_t>(row + 1) * columnCount;
    if (row > 0) text += ',';
    if (rowsAsArrays) {
      text += '[';
      for (int column = 0; column < columnCount; ++column) {
        if (column > 0) text += ',';
        AppendQuoted(text, rowCells[column]);
      }
      text += ']';
    } else {
      text += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += ',';
        text += keys[i];
        AppendObjectCell(text, rowCells[members[i]]);
      }
      text += '}';
    }
  }
  text += ']';
  return text;
}

bool SqliteDb::LoadFile(const std::string& sql, const std::string& path) {
  if (!Start()) return false;
  Statement statement = Prepare(connection_.get(), sql);
  if (!statement) return Fail(kDbStatementError);
  if (!CanOpenFile(path)) return Fail(kDbOpenFileError);
  const std::string bytes = ReadFileText(path);
  // An empty file is an empty blob, not NULL: the pointer must not be null.
  const char* data = bytes.empty() ? "" : bytes.data();
  if (sqlite3_bind_blob64(statement.get(), 1, data, bytes.size(), SQLITE_STATIC) != SQLITE_OK) {
    return FailWithSqliteMessage();
  }
  const int stepped = sqlite3_step(statement.get());
  if (stepped != SQLITE_DONE && stepped != SQLITE_ROW) return FailWithSqliteMessage();
  return true;
}

bool SqliteDb::SaveFile(const std::string& sql, const std::string& path) {
  if (!Start()) return false;
  Statement statement = Prepare(connection_.get(), sql);
  if (!statement) return Fail(kDbStatementError);
  const int stepped = sqlite3_step(statement.get());
  if (stepped == SQLITE_DONE) return Fail(kDbNoRowError);
  if (stepped != SQLITE_ROW) return FailWithSqliteMessage();
  const char* blob = static_cast<const char*>(sqlite3_column_blob(statement.get(), 0));
  const std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0));
  // Any mode but "0" replaces the file's content.
  if (!WriteFileText(path, std::string(blob ? blob : "", blob ? size : 0), "1")) {
    return Fail(kDbWriteFileError);
  }
  return true;
}

bool SqliteDb::Begin() {
  if (!Start()) return false;
  if (transactionOpen_) return Fail(kDbTransactionOpenError);
  if (!RunSql("begin transaction")) return false;
  transactionOpen_ = true;
  return true;
}

bool SqliteDb::EndTransaction(const char* sql) {
  if (!Start()) return false;
  if (!transactionOpen_) return Fail(kDbTransactionNotOpenError);
  if (!RunSql(sql)) return false;
  transactionOpen_ = false;
  return true;
}

bool SqliteDb::Commit() { return EndTransaction("commit transaction"); }

bool SqliteDb::Rollback() { return EndTransaction("rollback transaction"); }

bool SqliteDb::Backup(const std::string& path) {
  if (!Start()) return false;
  SqliteConnection target;
  int outcome = OpenConnection(path, target);
  if (outcome == SQLITE_OK) {
    if (sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", connection_.get(), "main")) {
      sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
    }
    outcome = sqlite3_errcode(target.get());
  }
  if (outcome != SQLITE_OK) return Fail(kDbBackupError);
  return true;
}

std::int64_t SqliteDb::lastInsertRowid() const {
  return connection_ ? sqlite3_last_insert_rowid(connection_.get()) : 0;
}

int SqliteDb::changes() const { return connection_ ? sqlite3_changes(connection_.get()) : 0; }

}  // namespace duvo3
