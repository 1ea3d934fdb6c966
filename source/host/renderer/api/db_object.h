// A database that a script opened by name, living in the render process that opened it.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class DbObject : public ApiObject, public std::enable_shared_from_this<DbObject> {
 public:
  // `path` is UTF-8.
  DbObject(int browserId, std::string name, std::string path)
      : ApiObject(browserId, std::move(name)), path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // The database's script object in this context (kind "db"), built on first use.
  GRef<JSCValue> MakeDbV8Object(JSCContext* context);
  static const ScriptObjectKind<DbObject>& ScriptKind();

 private:
  std::string path_;
};

}  // namespace duvo3
