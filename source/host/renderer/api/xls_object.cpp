#include "host/renderer/api/xls_object.h"

namespace duvo3 {

GRef<JSCValue> XlsObject::MakeXlsV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<XlsObject>& XlsObject::ScriptKind() {
  // Its properties and methods join this table with the kind's own implementation.
  static const ScriptObjectKind<XlsObject> kind = NewServiceKind<XlsObject>(kKindXls);
  return kind;
}

}  // namespace duvo3
