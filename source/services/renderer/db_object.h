// A database that a script opened by name, living in the render process that opened it.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"
#include "services/renderer/sqlite_db.h"

namespace duvo3 {

class DbObject : public ScriptWrapper<DbObject, ObjectKind::kDb> {
 public:
  // Opens the database file at `path` (UTF-8); a failed open is not reported here, its
  // message waits in the database's error text.
  DbObject(int browserId, std::string name, std::string path);

  const std::string& path() const { return path_; }
  const std::shared_ptr<SqliteDb>& db() const { return db_; }

  // The script object `db`, kept in the JsObjectCache under ("db", name). It holds the
  // connection itself, so a script that keeps it keeps the connection open; each of its
  // accesses fails with "failed to get db." while this process holds no database of its name.
  GRef<JSCValue> MakeJsObject(JSCContext* context);

  static const ScriptObjectKind<SqliteDb>& DbScriptKind();

 private:
  std::string path_;
  std::shared_ptr<SqliteDb> db_;
};

}  // namespace duvo3
