#include "services/renderer/sqlite_db.h"

#include <sqlite3.h>

#include <memory>
#include <utility>

#include <json/json.h>

#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// The disk only knows "/".
std::string DiskPath(std::string path) {
  ReplaceAll(path, "\\", "/");
  return path;
}

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A database file by its plain name (no URI forms), made when missing; extensions stay
// unloadable (SQLite's default). `connection` holds whatever handle SQLite made, even a failed
// one, so that it is closed.
int OpenConnection(const std::string& path, SqliteConnection& connection) {
  sqlite3* opened = nullptr;
  const int result = sqlite3_open_v2(DiskPath(path).c_str(), &opened,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  connection.reset(opened);
  return result;
}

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

// A cell of the object form: a NULL is the empty string, a text spelling JSON becomes its value.
Json::Value ObjectCell(const char* cell) { return ParseJsonText(cell ? cell : ""); }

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
  Json::Value rows(Json::arrayValue);
  rows.resize(static_cast<Json::ArrayIndex>(rowCount));
  for (int row = 0; row < rowCount; ++row) {
    char** rowCells = cells + static_cast<std::size_t>(row + 1) * columnCount;
    Json::Value& out = rows[static_cast<Json::ArrayIndex>(row)];
    if (rowsAsArrays) {
      out = Json::Value(Json::arrayValue);
      for (int column = 0; column < columnCount; ++column) {
        out.append(Json::Value(rowCells[column] ? rowCells[column] : ""));
      }
    } else {
      out = Json::Value(Json::objectValue);
      for (int column = 0; column < columnCount; ++column) {
        out[cells[column]] = ObjectCell(rowCells[column]);
      }
    }
  }
  return JsonToText(rows);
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
