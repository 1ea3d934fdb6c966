#include "services/renderer/sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// The bytes a JSON string must escape: '"', '\' and the control characters.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (int c = 0; c < 0x20; ++c) escaped[c] = true;
  escaped['"'] = escaped['\\'] = true;
  return escaped;
}();

// A JSON string of the text.
void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kEscaped[c]) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// A cell of the object form: a text that begins like a JSON object or array becomes the value
// it spells, anything else a JSON string. A text nested deeper than the JSON reader goes stays
// the string it is: a cell is the table's data and never fails the whole query.
void AppendObjectCell(std::string& out, std::string_view cell) {
  if (!cell.empty() && (cell[0] == '{' || cell[0] == '[')) {
    Json::Value value;
    try {
      value = ParseJsonText(std::string(cell));
    } catch (const Error&) {
      AppendQuoted(out, cell);
      return;
    }
    out += CompactJson(value);
  } else {
    AppendQuoted(out, cell);
  }
}

// A cell's text; a NULL is the empty text. A cell ends at its first NUL, as a C text does.
std::string_view CellText(sqlite3_stmt* statement, int column) {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  return std::string_view(text, strnlen(text, size));
}

// The columns of the object form in the order its members appear: by name in byte order, and
// of columns with the same name only the last.
std::vector<int> MemberColumns(const std::vector<std::string>& names) {
  std::vector<int> columns;
  for (int column = 0; column < static_cast<int>(names.size()); ++column) columns.push_back(column);
  std::stable_sort(columns.begin(), columns.end(), [&](int a, int b) { return names[a] < names[b]; });
  std::vector<int> kept;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i + 1 < columns.size() && names[columns[i]] == names[columns[i + 1]]) continue;
    kept.push_back(columns[i]);
  }
  return kept;
}

// The rows of a query as JSON text, written as each row is stepped to, so that no cell is
// copied before it is written.
class QueryWriter {
 public:
  explicit QueryWriter(bool rowsAsArrays) : arrays_(rowsAsArrays) {}

  // False when the row has another number of columns than the first row had.
  bool AddRow(sqlite3_stmt* statement) {
    const int count = sqlite3_column_count(statement);
    if (rows_ == 0) {
      TakeColumns(statement, count);
    } else if (count != columnCount_) {
      return false;
    }
    text_ += rows_++ == 0 ? '[' : ',';
    if (arrays_) {
      text_ += '[';
      for (int column = 0; column < count; ++column) {
        if (column > 0) text_ += ',';
        AppendQuoted(text_, CellText(statement, column));
      }
      text_ += ']';
    } else {
      text_ += '{';
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += keys_[i];
        AppendObjectCell(text_, CellText(statement, members_[i]));
      }
      text_ += '}';
    }
    return true;
  }

  std::string Finish() {
    if (rows_ == 0) return "[]";
    text_ += ']';
    return std::move(text_);
  }

 private:
  void TakeColumns(sqlite3_stmt* statement, int count) {
    columnCount_ = count;
    if (arrays_) return;
    std::vector<std::string> names;
    for (int column = 0; column < count; ++column) {
      const char* name = sqlite3_column_name(statement, column);
      names.emplace_back(name ? name : "");
    }
    members_ = MemberColumns(names);
    for (int column : members_) {
      AppendQuoted(keys_.emplace_back(), names[column]);
      keys_.back() += ':';
    }
  }

  bool arrays_;
  std::size_t rows_ = 0;
  int columnCount_ = 0;
  std::vector<int> members_;      // the object form's columns in member order
  std::vector<std::string> keys_;  // each member's quoted name and colon
  std::string text_;
};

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
  QueryWriter writer(rowsAsArrays);
  // Every statement of the text runs in turn, and the rows of all of them make one result, as
  // long as they have one number of columns; the names are the first row's.
  const char* next = sql.c_str();
  while (*next != '\0') {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(connection_.get(), next, -1, &prepared, &next) != SQLITE_OK) {
      FailWithSqliteMessage();
      return "[]";
    }
    if (!prepared) continue;  // only a comment or white space was left
    Statement statement(prepared);
    int stepped;
    while ((stepped = sqlite3_step(statement.get())) == SQLITE_ROW) {
      if (!writer.AddRow(statement.get())) {
        Fail(kDbIncompatibleQueriesError);
        return "[]";
      }
    }
    if (stepped != SQLITE_DONE) {
      FailWithSqliteMessage();
      return "[]";
    }
  }
  return writer.Finish();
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
  if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) return FailWithSqliteMessage();
  // A statement without a row writes an empty file, replacing what stood there.
  const bool row = stepped == SQLITE_ROW;
  const char* blob = row ? static_cast<const char*>(sqlite3_column_blob(statement.get(), 0)) : nullptr;
  const std::size_t size = row ? static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0)) : 0;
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
