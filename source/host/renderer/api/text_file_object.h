// A text file that a script opens and writes by name.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class TextFileObject : public ApiObject, public std::enable_shared_from_this<TextFileObject> {
 public:
  using ApiObject::ApiObject;

  // The object's script object in this context (kind "textfile"), built on first use.
  GRef<JSCValue> MakeTextFileV8Object(JSCContext* context);

  // The members of its script object.
  static const ScriptObjectKind<TextFileObject>& ScriptKind();
};

}  // namespace duvo3
