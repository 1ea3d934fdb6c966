// A database that a script opened by name, living in the render process that opened it.
#pragma once

#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

// Its properties and methods join ScriptKind with the database's own implementation.
class DbObject : public ScriptWrapper<DbObject, ObjectKind::kDb> {
 public:
  // `path` is UTF-8.
  DbObject(int browserId, std::string name, std::string path)
      : ScriptWrapper(browserId, std::move(name)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace duvo3
