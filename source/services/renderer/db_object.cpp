/*
 * Exposes a named SQLite database to scripts as an object with four read-only properties and a set
 * of methods, each handler forwarding to the shared SqliteDb. DbObject's constructor opens the
 * file at once, and MakeJsObject builds the script object from a kind table that is assembled only
 * on first use. The table's argument checks run before a handler, so handlers read arguments by
 * index without counting them. Methods with no result return an empty ScriptCallResult and discard
 * the database's bool.
 */
#include "services/renderer/db_object.h"

#include <cstdint>

#include "host/renderer/api/app_object.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Property = ScriptProperty<SqliteDb>;
using Method = ScriptMethod<SqliteDb>;

GRef<JSCValue> Number(JSCContext* context, double value) {
  return GRef<JSCValue>(jsc_value_new_number(context, value));
}

// No bounds check: each method using this declares enough string arguments in its ArgCheck.
std::string TextArgument(const ScriptCall& call, std::size_t index) {
  return ScriptStringToUtf8(call.arguments[index]);
}

// ---- Properties ----

ScriptCallResult Name(SqliteDb& db, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(NewScriptString(context, db.name()));
}

ScriptCallResult IsTransactionOpen(SqliteDb& db, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(context, db.transactionOpen())));
}

// Scripts see a signed 32-bit row id: larger ones keep their low 32 bits.
ScriptCallResult LastInsertId(SqliteDb& db, JSCContext* context, const std::string&) {
  // For example, row id 2147483648 becomes -2147483648, and 4294967297 becomes 1.
  return ScriptCallResult::Return(Number(context, static_cast<std::int32_t>(db.lastInsertRowid())));
}

ScriptCallResult LastRowsChanged(SqliteDb& db, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(Number(context, db.changes()));
}

// ---- Methods; those without a value tell their outcome through getErrMsg ----

ScriptCallResult ExecSql(SqliteDb& db, const ScriptCall& call) {
  const bool done = db.ExecSql(TextArgument(call, 0));
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(call.context, done)));
}

ScriptCallResult Query(SqliteDb& db, const ScriptCall& call) {
  // A missing second argument means true, so query("…") returns rows as arrays; only an explicit
  // false changes that.
  const bool rowsAsArrays = call.arguments.size() < 2 || jsc_value_to_boolean(call.arguments[1]);
  return ScriptCallResult::Return(NewScriptString(call.context, db.Query(TextArgument(call, 0), rowsAsArrays)));
}

// The member function is a template argument, so loadFile and saveFile share one handler while
// calling different SqliteDb operations.
template <bool (SqliteDb::*Operation)(const std::string&, const std::string&)>
ScriptCallResult WithSqlAndPath(SqliteDb& db, const ScriptCall& call) {
  (db.*Operation)(TextArgument(call, 0), TextArgument(call, 1));
  return {};
}

template <bool (SqliteDb::*Operation)()>
ScriptCallResult Plain(SqliteDb& db, const ScriptCall&) {
  (db.*Operation)();
  return {};
}

ScriptCallResult Backup(SqliteDb& db, const ScriptCall& call) {
  db.Backup(TextArgument(call, 0));
  return {};
}

ScriptCallResult GetErrMsg(SqliteDb& db, const ScriptCall& call) {
  return ScriptCallResult::Return(NewScriptString(call.context, db.errorText()));
}

}  // namespace

// ScriptWrapper reads name before db_ moves it, because base classes are initialised before
// members; path_ is declared before db_, so Open sees the stored path.
DbObject::DbObject(int browserId, std::string name, std::string path)
    : ScriptWrapper(browserId, name), path_(std::move(path)), db_(std::make_shared<SqliteDb>(std::move(name))) {
  db_->Open(path_);
}

GRef<JSCValue> DbObject::MakeJsObject(JSCContext* context) {
  return MakeScriptObject(context, DbScriptKind(), name(),
                          ResolveWhileNamed<DbObject>(db_));
}

const ScriptObjectKind<SqliteDb>& DbObject::DbScriptKind() {
  // The lambda runs once, on the first call; C++ makes that initialisation thread-safe, and later
  // calls return the same table.
  static const ScriptObjectKind<SqliteDb> kind = [] {
    using A = ArgType;
    ScriptObjectKind<SqliteDb> made = NewServiceKind<SqliteDb>(KindWord(kKind));
    made.properties = {
        Property{"name", &Name, nullptr},
        Property{"isTransactionOpen", &IsTransactionOpen, nullptr},
        Property{"lastInsertId", &LastInsertId, nullptr},
        Property{"lastRowsChanged", &LastRowsChanged, nullptr},
    };
    made.methods = {
        Method{"execSql", ArgCheck::Exactly({A::kString}), &ExecSql},
        Method{"query", ArgCheck::Forms(ArgCheck::Op::kAtMost, 2, {{{A::kString}}, {{A::kString, A::kBool}}}),
               &Query},
        Method{"loadFile", ArgCheck::Exactly({A::kString, A::kString}), &WithSqlAndPath<&SqliteDb::LoadFile>},
        Method{"saveFile", ArgCheck::Exactly({A::kString, A::kString}), &WithSqlAndPath<&SqliteDb::SaveFile>},
        Method{"begin", ArgCheck::None(), &Plain<&SqliteDb::Begin>},
        Method{"commit", ArgCheck::None(), &Plain<&SqliteDb::Commit>},
        Method{"rollback", ArgCheck::None(), &Plain<&SqliteDb::Rollback>},
        Method{"backup", ArgCheck::Exactly({A::kString}), &Backup},
        Method{"getErrMsg", ArgCheck::None(), &GetErrMsg},
    };
    return made;
  }();
  return kind;
}

}  // namespace duvo3
