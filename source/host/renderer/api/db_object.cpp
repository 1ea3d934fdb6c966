#include "host/renderer/api/db_object.h"

namespace duvo3 {

GRef<JSCValue> DbObject::MakeDbV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<DbObject>& DbObject::ScriptKind() {
  // Its properties and methods join this table with the database's own implementation.
  static const ScriptObjectKind<DbObject> kind = NewServiceKind<DbObject>(kKindDb);
  return kind;
}

}  // namespace duvo3
