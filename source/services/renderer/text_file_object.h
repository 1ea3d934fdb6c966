// A text file that a script opened by name, living in the render process that made it.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"
#include "services/renderer/text_file.h"

namespace duvo3 {

class TextFileObject : public ScriptWrapper<TextFileObject, ObjectKind::kTextFile> {
 public:
  // Its text file has no path yet and nothing open.
  TextFileObject(int browserId, std::string name);

  const std::shared_ptr<TextFile>& textFile() const { return textFile_; }

  // The script object, kept in the JsObjectCache under ("textfile", name). It holds the text
  // file itself; each of its accesses fails with "failed to get textfile." while this process
  // holds no text file of its name.
  GRef<JSCValue> MakeJsObject(JSCContext* context);

  static const ScriptObjectKind<TextFile>& TextFileScriptKind();

 private:
  std::shared_ptr<TextFile> textFile_;
};

}  // namespace duvo3
