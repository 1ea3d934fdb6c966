// A text file that a script opens and writes by name.
#pragma once

#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

// Its properties and methods join ScriptKind with the kind's own implementation.
class TextFileObject : public ScriptWrapper<TextFileObject, ObjectKind::kTextFile> {
 public:
  using ScriptWrapper::ScriptWrapper;
};

}  // namespace duvo3
