#include "services/renderer/sqlite_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <json/json.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/base/files.h"
#include "lib/base/temp_folder.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

using testing::TempFolder;

// A database file of its own in a fresh folder, opened.
class SqliteDbTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.Open(folder / "test.db")) << db.errorText(); }

  void Exec(const std::string& sql) { ASSERT_TRUE(db.ExecSql(sql)) << sql << ": " << db.errorText(); }

  TempFolder folder;
  SqliteDb db{"main"};
};

TEST_F(SqliteDbTest, QueryGivesArraysOfTextsOrObjectsWithJsonCellsAsValues) {
  Exec("create table t(id integer primary key, v, w)");
  Exec("insert into t values (1, null, 2.5), (2, '[1,\"x\"]', 'plain')");
  struct Case {
    const char* sql;
    bool arrays;
    const char* rows;
  };
  const Case cases[] = {
      {"select 1 as b,'{\"x\":1}' as a", false, R"([{"a":{"x":1},"b":"1"}])"},
      {"select 1 as b,'{\"x\":1}' as a", true, R"([["1","{\"x\":1}"]])"},
      // NULL is the empty string in both forms; numbers are SQLite's texts.
      {"select id, v, w from t order by id", true, R"([["1","","2.5"],["2","[1,\"x\"]","plain"]])"},
      {"select id, v, w from t order by id", false,
       R"([{"id":"1","v":"","w":"2.5"},{"id":"2","v":[1,"x"],"w":"plain"}])"},
      // Of columns of the same name the last one stays.
      {"select 1 as k, 2 as k", false, R"([{"k":"2"}])"},
      {"select * from t where id > 5", true, "[]"},
      {"select * from t where id > 5", false, "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Query(c.sql, c.arrays), c.rows) << c.sql << (c.arrays ? " as arrays" : " as objects");
    EXPECT_EQ(db.errorText(), "") << c.sql;
  }
}

// Numbers are the texts SQLite makes of them, whole beyond 2^53 and without a sign for -0, and
// member names that need escapes are escaped the same in every row.
TEST_F(SqliteDbTest, NumbersAreSqlitesTextsAndNamesAreEscapedInEveryRow) {
  const char* sql =
      "select -0.0 as \"q\"\"\", 1e300 as \"back\\slash\", 9007199254740993 as \"tab\tnl\n\","
      " -9223372036854775808 as \"\u00e9\", 123456789012345678901234567890 as \"ctl\x01\""
      " union all select 0.1, -1e300, 1.0, -0, 2";
  EXPECT_EQ(db.Query(sql, true),
            R"([["0.0","1.0e+300","9007199254740993","-9223372036854775808","1.23456789012346e+29"],)"
            R"(["0.1","-1.0e+300","1.0","0","2"]])");
  EXPECT_EQ(db.Query(sql, false),
            R"([{"back\\slash":"1.0e+300","ctl\u0001":"1.23456789012346e+29","q\"":"0.0",)"
            R"("tab\tnl\n":"9007199254740993","é":"-9223372036854775808"},)"
            R"({"back\\slash":"-1.0e+300","ctl\u0001":"2","q\"":"0.1","tab\tnl\n":"1.0","é":"0"}])");
  EXPECT_EQ(db.errorText(), "");
}

// The text written is JsonToText's of the same rows as JSON values, for every byte a cell or a
// column name can hold: escapes, UTF-8, cells that spell JSON (broken ones included), names in
// byte order and names that repeat.
TEST_F(SqliteDbTest, QueryTextIsJsonTextOfTheRows) {
  Exec("create table t(v)");
  Exec("insert into t values ('plain'), ('quote \" and \\ back'), (char(1, 8, 9, 10, 12, 13, 31, 127)),"
       " ('caf\u00e9 \u2603 \U0001F600'), ('{\"a\":[1,{\"b\":null}],\"c\":\"\\u0001\"}'), ('[1, 2'), ('{'),"
       " ('[]'), ('{}'), ('[\"x\" , true]'), (''), (null), (-12.5), (9007199254740993),"
       " (cast(x'c3ff41' as text))");
  const std::string sql =
      "select v as \"zeta\", v as \"B\", 'a' as \"\u00e9\", v as \"a\"\"q\", 1 as \"Alpha\", v as \"Alpha\","
      " v as \"\" from t order by rowid";
  char** cells = nullptr;
  int rows = 0;
  int columns = 0;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(std::string(folder / "test.db").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_get_table(raw, sql.c_str(), &cells, &rows, &columns, nullptr), SQLITE_OK);
  ASSERT_EQ(rows, 15);
  Json::Value arrays(Json::arrayValue);
  Json::Value objects(Json::arrayValue);
  for (int row = 1; row <= rows; ++row) {
    Json::Value array(Json::arrayValue);
    Json::Value object(Json::objectValue);
    for (int column = 0; column < columns; ++column) {
      const char* cell = cells[row * columns + column];
      array.append(cell ? cell : "");
      object[cells[column]] = ParseJsonText(cell ? cell : "");
    }
    arrays.append(array);
    objects.append(object);
  }
  sqlite3_free_table(cells);
  sqlite3_close(raw);
  EXPECT_EQ(db.Query(sql, true), JsonToText(arrays));
  EXPECT_EQ(db.Query(sql, false), JsonToText(objects));
}

// A cell nested deeper than the JSON reader goes is data like any other: it comes back as the
// text it is in both forms, and the query does not fail. (A text broken before that depth is
// what the reader made of it so far, as every broken JSON cell.)
TEST_F(SqliteDbTest, CellsNestedTooDeeplyForJsonStayTexts) {
  Exec("create table t(v)");
  const std::string deep = std::string(20000, '[');
  struct Case {
    std::string text;
    std::string asObject;  // the cell in the object form; empty: the text as a JSON string
  };
  const Case cases[] = {
      {deep, ""},
      {deep + std::string(20000, ']'), ""},
      {"{\"a\":" + deep, ""},
      {std::string(20000, '{'), "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    Exec("delete from t; insert into t values ('" + c.text + "')");
    const std::string cell = Json::valueToQuotedString(c.text.c_str());
    EXPECT_EQ(db.Query("select v from t", true), "[[" + cell + "]]");
    EXPECT_EQ(db.Query("select v from t", false), "[{\"v\":" + (c.asObject.empty() ? cell : c.asObject) + "}]");
    EXPECT_EQ(db.errorText(), "");
  }
}

// A write lock held by another connection is waited for a few seconds, not refused at once.
TEST_F(SqliteDbTest, AStatementWaitsForALockThatAnotherConnectionHolds) {
  Exec("create table t(v)");
  SqliteDb holder("holder");
  ASSERT_TRUE(holder.Open(folder / "test.db"));
  ASSERT_TRUE(holder.Begin());
  ASSERT_TRUE(holder.ExecSql("insert into t values ('held')"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(db.ExecSql("insert into t values ('waiting')"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(db.errorText(), "database is locked");
  ASSERT_TRUE(holder.Commit());
  Exec("insert into t values ('after')");
  EXPECT_EQ(db.Query("select v from t order by rowid", true), R"([["held"],["after"]])");
}

TEST_F(SqliteDbTest, FailuresLeaveSqlitesMessageAndASuccessEmptiesIt) {
  EXPECT_EQ(db.Query("select * from missing", true), "[]");
  EXPECT_EQ(db.errorText(), "no such table: missing");
  EXPECT_FALSE(db.ExecSql("create tabel x(a)"));
  EXPECT_EQ(db.errorText(), "near \"tabel\": syntax error");
  EXPECT_TRUE(db.ExecSql("create table x(a); insert into x values (1); insert into x values (2)"));
  EXPECT_EQ(db.errorText(), "");
  EXPECT_EQ(db.changes(), 1);
  EXPECT_EQ(db.lastInsertRowid(), 2);
}

// A query's text may hold several statements: each runs, in order, and the rows of all of them
// are one result while they agree on their columns; a later statement's failure or a row of
// another width fails the whole query, and what ran before it stays done.
TEST_F(SqliteDbTest, QueryRunsEveryStatementOfItsText) {
  Exec("create table t(v)");
  struct Case {
    const char* sql;
    const char* rows;
    const char* error;
  };
  const Case cases[] = {
      {"insert into t values ('a'); select v from t", R"([["a"]])", ""},
      {"select 1 as x; select 2 as y; -- the end", R"([["1"],["2"]])", ""},
      {"select v from t; select v, v from t", "[]", kDbIncompatibleQueriesError},
      {"insert into t values ('b'); select * from missing", "[]", "no such table: missing"},
      {"select v from t order by v", R"([["a"],["b"]])", ""},
      {"  ", "[]", ""},
      {"select 'x' || char(0) || 'y'", R"([["x"]])", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Query(c.sql, true), c.rows) << c.sql;
    EXPECT_EQ(db.errorText(), c.error) << c.sql;
  }
}

TEST_F(SqliteDbTest, RowIdsBeyondThirtyTwoBitsComeWhole) {
  Exec("create table t(id integer primary key, v)");
  Exec("insert into t values (4294967301, 'a')");
  EXPECT_EQ(db.lastInsertRowid(), 4294967301LL);
}

TEST_F(SqliteDbTest, TransactionsKeepTheirOwnFlag) {
  Exec("create table t(v)");
  struct Step {
    bool (SqliteDb::*operation)();
    bool result;
    const char* error;
    bool openAfter;
  };
  const Step steps[] = {
      {&SqliteDb::Commit, false, kDbTransactionNotOpenError, false},
      {&SqliteDb::Rollback, false, kDbTransactionNotOpenError, false},
      {&SqliteDb::Begin, true, "", true},
      {&SqliteDb::Begin, false, kDbTransactionOpenError, true},
      {&SqliteDb::Rollback, true, "", false},
      {&SqliteDb::Begin, true, "", true},
      {&SqliteDb::Commit, true, "", false},
  };
  int index = 0;
  for (const Step& step : steps) {
    EXPECT_EQ((db.*step.operation)(), step.result) << "step " << index;
    EXPECT_EQ(db.errorText(), step.error) << "step " << index;
    EXPECT_EQ(db.transactionOpen(), step.openAfter) << "step " << index;
    ++index;
  }
  // A rollback undoes, a commit keeps.
  ASSERT_TRUE(db.Begin());
  Exec("insert into t values ('gone')");
  ASSERT_TRUE(db.Rollback());
  ASSERT_TRUE(db.Begin());
  Exec("insert into t values ('kept')");
  ASSERT_TRUE(db.Commit());
  EXPECT_EQ(db.Query("select v from t", true), R"([["kept"]])");
  // A commit that SQLite refuses keeps the flag: a transaction ended behind its back.
  ASSERT_TRUE(db.Begin());
  Exec("commit");
  EXPECT_FALSE(db.Commit());
  EXPECT_EQ(db.errorText(), "cannot commit - no transaction is active");
  EXPECT_TRUE(db.transactionOpen());
}

TEST_F(SqliteDbTest, BlobsWithNulBytesGoThroughFilesBothWays) {
  Exec("create table files(name text unique, data blob)");
  std::string bytes("\0head\0\xff\x01tail\0", 13);
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i % 251));
  folder.Write("in.bin", bytes);
  folder.Write("empty.bin", "");
  // Either separator names the same file.
  std::string backslashed = folder.path() + "\\in.bin";
  ASSERT_TRUE(db.LoadFile("insert into files values ('in', ?)", backslashed)) << db.errorText();
  ASSERT_TRUE(db.LoadFile("insert into files values ('empty', ?)", folder / "empty.bin")) << db.errorText();
  EXPECT_EQ(db.Query("select name, length(data), typeof(data) from files order by name", true),
            R"([["empty","0","blob"],["in",")" + std::to_string(bytes.size()) + R"(","blob"]])");
  ASSERT_TRUE(db.SaveFile("select data from files where name = 'in'", folder.path() + "\\out.bin"));
  EXPECT_EQ(ReadFileText(folder / "out.bin"), bytes);
  folder.Write("was-full.bin", "old content");
  ASSERT_TRUE(db.SaveFile("select data from files where name = 'empty'", folder / "was-full.bin"));
  EXPECT_EQ(ReadFileText(folder / "was-full.bin"), "");
}

TEST_F(SqliteDbTest, LoadFileFailuresSayWhyAndStoreNothing) {
  Exec("create table files(name text unique not null, data blob)");
  folder.Write("in.bin", "abc");
  ASSERT_TRUE(db.LoadFile("insert into files values ('taken', ?)", folder / "in.bin"));
  struct Case {
    const char* sql;
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {"insert into files values ('x', ?)", folder / "missing.bin", kDbOpenFileError},
      {"insert into files values ('x', ?)", folder.path(), kDbOpenFileError},
      {"insert into nowhere values (?)", folder / "in.bin", kDbStatementError},
      {"", folder / "in.bin", kDbStatementError},
      // Failures of the run itself: the constraint, and a statement without a parameter.
      {"insert into files values ('taken', ?)", folder / "in.bin", "UNIQUE constraint failed: files.name"},
      {"insert into files values (null, ?)", folder / "in.bin", "NOT NULL constraint failed: files.name"},
      {"insert into files values ('x', 'y')", folder / "in.bin", "column index out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(db.LoadFile(c.sql, c.path)) << c.sql << " " << c.path;
    EXPECT_EQ(db.errorText(), c.error) << c.sql << " " << c.path;
  }
  EXPECT_EQ(db.Query("select name, data from files", true), R"([["taken","abc"]])");
}

// A statement without a row gives an empty file: one that stood there is emptied, a missing
// one is made.
TEST_F(SqliteDbTest, SaveFileWithoutARowWritesAnEmptyFile) {
  Exec("create table files(name text, data blob); insert into files values ('a', x'0102')");
  folder.Write("full.bin", "old content");
  for (const char* name : {"full.bin", "new.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(db.SaveFile("select data from files where name = 'none'", folder / name)) << db.errorText();
    EXPECT_TRUE(FileExists(folder / name));
    EXPECT_EQ(ReadFileText(folder / name), "");
  }
}

TEST_F(SqliteDbTest, SaveFileFailuresLeaveTheFileAsItWas) {
  Exec("create table files(name text, data blob)");
  folder.Write("target.bin", "keep me");
  struct Case {
    const char* sql;
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {"select data from nowhere", folder / "target.bin", kDbStatementError},
      {"select abs(-9223372036854775807 - 1)", folder / "target.bin", "integer overflow"},
      {"select 'abc'", folder / "no-folder/target.bin", kDbWriteFileError},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(db.SaveFile(c.sql, c.path)) << c.sql;
    EXPECT_EQ(db.errorText(), c.error) << c.sql;
    EXPECT_EQ(ReadFileText(folder / "target.bin"), "keep me") << c.sql;
  }
  EXPECT_FALSE(FileExists(folder / "no-folder"));
}

TEST_F(SqliteDbTest, BackupHoldsTheSameRows) {
  Exec("create table t(id integer primary key, v); insert into t(v) values ('a'), ('b'), (x'00ff')");
  const std::string rows = db.Query("select id, hex(v) from t order by id", true);
  folder.Write("copy.db", "");
  ASSERT_TRUE(db.Backup(folder.path() + "\\copy.db")) << db.errorText();
  SqliteDb copy("copy");
  ASSERT_TRUE(copy.Open(folder / "copy.db"));
  EXPECT_EQ(copy.Query("select id, hex(v) from t order by id", true), rows);

  EXPECT_FALSE(db.Backup(folder / "no-folder/copy.db"));
  EXPECT_EQ(db.errorText(), kDbBackupError);
  // A file that is not a database cannot take the copy.
  folder.Write("text.txt", "this is not a database, only some text that is long enough to tell");
  EXPECT_FALSE(db.Backup(folder / "text.txt"));
  EXPECT_EQ(db.errorText(), kDbBackupError);
}

TEST(SqliteDbOpenTest, AFailedOpenLeavesItsMessageAndLaterOperationsFail) {
  TempFolder folder;
  // A FIFO (whose reads would wait for a writer) and a device are no database; a text holding
  // NUL names none, though a database stands at the text before the NUL.
  ASSERT_EQ(::mkfifo((folder / "pipe.db").c_str(), 0600), 0);
  ASSERT_TRUE(SqliteDb("nul").Open(folder / "nul"));
  for (const std::string& path : {folder / "pipe.db", std::string("/dev/zero"), folder / std::string("nul\0x.db", 8)}) {
    SCOPED_TRACE(path);
    SqliteDb other("o");
    EXPECT_FALSE(other.Open(path));
    EXPECT_EQ(other.errorText(), "unable to open database file");
    EXPECT_FALSE(other.ExecSql("create table t(a)"));
  }
  SqliteDb db("x");
  EXPECT_FALSE(db.Open(folder / "no-folder/x.db"));
  EXPECT_EQ(db.errorText(), "unable to open database file");
  EXPECT_EQ(db.Query("select 1", true), "[]");
  EXPECT_EQ(db.errorText(), kDbNotOpenError);
  EXPECT_FALSE(db.ExecSql("select 1"));
  EXPECT_FALSE(db.Begin());
  EXPECT_FALSE(db.transactionOpen());
  EXPECT_EQ(db.lastInsertRowid(), 0);
  // Either separator, and the file is made.
  EXPECT_TRUE(db.Open(folder.path() + "\\made.db"));
  EXPECT_TRUE(db.ExecSql("create table t(a)"));
  EXPECT_TRUE(FileExists(folder / "made.db"));
}

}  // namespace
}  // namespace duvo3
