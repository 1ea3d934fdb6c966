// A workbook that a script opens by name, living in the render process that made it.
#pragma once

#include <string>

#include "host/renderer/api/api_object.h"
#include "services/renderer/xls_file.h"

namespace duvo3 {

// The script object `xls`, kept in the JsObjectCache under ("xls", name). It holds the
// wrapper weakly: once removeXls drops the name, the wrapper and its workbook go (an open
// workbook is closed unsaved and its office ends) and each method fails with "failed to get
// xls.".
class XlsObject : public ScriptWrapper<XlsObject, ObjectKind::kXls> {
 public:
  using ScriptWrapper::ScriptWrapper;

  XlsFile& file() { return file_; }

  static const ScriptObjectKind<XlsObject>& ScriptKind();

 private:
  XlsFile file_;
};

}  // namespace duvo3
