#include "host/renderer/api/text_file_object.h"

namespace duvo3 {

GRef<JSCValue> TextFileObject::MakeTextFileV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<TextFileObject>& TextFileObject::ScriptKind() {
  // Its properties and methods join this table with the kind's own implementation.
  static const ScriptObjectKind<TextFileObject> kind = NewServiceKind<TextFileObject>(kKindTextFile);
  return kind;
}

}  // namespace duvo3
