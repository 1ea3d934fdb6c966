// A workbook that a script opens by name.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class XlsObject : public ApiObject, public std::enable_shared_from_this<XlsObject> {
 public:
  using ApiObject::ApiObject;

  // The object's script object in this context (kind "xls"), built on first use.
  GRef<JSCValue> MakeXlsV8Object(JSCContext* context);

  // The members of its script object.
  static const ScriptObjectKind<XlsObject>& ScriptKind();
};

}  // namespace duvo3
