#include "host/renderer/api/reg_object.h"

namespace duvo3 {

GRef<JSCValue> RegObject::MakeRegV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<RegObject>& RegObject::ScriptKind() {
  // Its properties and methods join this table with the kind's own implementation.
  static const ScriptObjectKind<RegObject> kind = NewServiceKind<RegObject>(kKindReg);
  return kind;
}

}  // namespace duvo3
