// A registry object: a key of the registry store that a script opens by name.
#pragma once

#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

// Its properties and methods join ScriptKind with the kind's own implementation.
class RegObject : public ScriptWrapper<RegObject, ObjectKind::kReg> {
 public:
  using ScriptWrapper::ScriptWrapper;
};

}  // namespace duvo3
