// One SQLite connection that a page's script opened by name: statements, queries as JSON text,
// blobs to and from files, transactions begun through it, and a copy of the whole database.
//
// No operation throws: each empties the error text first and reports a failure through its
// result, leaving the reason in errorText(). A connection is used only on the thread that
// made it (the render process's main thread).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace duvo3 {

struct SqliteConnectionCloser {
  void operator()(sqlite3* connection) const;
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;

class SqliteDb {
 public:
  explicit SqliteDb(std::string name);
  ~SqliteDb() = default;  // closes the connection
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  const std::string& name() const { return name_; }
  bool transactionOpen() const { return transactionOpen_; }
  // The error of the last operation; empty after a success.
  const std::string& errorText() const { return errorText_; }

  // Opens (or creates) the database file. Either separator is accepted in every path here.
  bool Open(const std::string& path);
  // Runs every statement of the text.
  bool ExecSql(const std::string& sql);
  // The rows as compact JSON text: arrays of cell texts, or objects keyed by column name whose
  // cells that spell JSON objects or arrays become those values. "[]" without rows or on a
  // failure. A NULL cell is the empty string in both forms.
  std::string Query(const std::string& sql, bool rowsAsArrays);
  // Runs the statement once with the file's bytes bound as a blob to its parameter 1.
  bool LoadFile(const std::string& sql, const std::string& path);
  // Writes column 0 of the statement's first row to the file; without a row the file is
  // emptied (or made empty).
  bool SaveFile(const std::string& sql, const std::string& path);
  bool Begin();
  bool Commit();
  bool Rollback();
  // Copies the whole database into the file at `path` with SQLite's online backup.
  bool Backup(const std::string& path);

  std::int64_t lastInsertRowid() const;
  int changes() const;

 private:
  // Empties the error text; false (with its text) when no connection is open.
  bool Start();
  bool RunSql(const char* sql);
  bool EndTransaction(const char* sql);
  bool Fail(std::string text);
  bool FailWithSqliteMessage();

  std::string name_;
  bool transactionOpen_ = false;
  SqliteConnection connection_;  // null when the last open failed
  std::string errorText_;
};

// The texts of the database's failures.
inline constexpr const char* kDbStatementError = "error";
inline constexpr const char* kDbOpenFileError = "failed to open the file!";
inline constexpr const char* kDbWriteFileError = "failed to write into the file!";
inline constexpr const char* kDbTransactionOpenError = "Transaction is already open!";
inline constexpr const char* kDbTransactionNotOpenError = "Transaction is not open!";
inline constexpr const char* kDbBackupError = "failed to backup the db!";
inline constexpr const char* kDbNotOpenError = "the db is not open!";
// SQLite's own text for statements of one query whose rows have different numbers of columns.
inline constexpr const char* kDbIncompatibleQueriesError = "sqlite3_get_table() called with two or more incompatible queries";

}  // namespace duvo3
