// A registry object: a key of the registry store that a script opens by name.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class RegObject : public ApiObject, public std::enable_shared_from_this<RegObject> {
 public:
  using ApiObject::ApiObject;

  // The object's script object in this context (kind "reg"), built on first use.
  GRef<JSCValue> MakeRegV8Object(JSCContext* context);

  // The members of its script object.
  static const ScriptObjectKind<RegObject>& ScriptKind();
};

}  // namespace duvo3
