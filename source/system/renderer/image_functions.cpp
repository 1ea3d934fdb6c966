#include <unistd.h>

#include "lib/base/files.h"
#include "platform/ximage/screen_image.h"
#include "platform/xwindows/x_display.h"
#include "system/renderer/call_arguments.h"
#include "system/renderer/window_functions.h"

namespace duvo3 {

using namespace system_call;

// A clipboard without an image answers false and leaves no file behind; the folders on the
// way, once made, stay, as mkdir's do.
ScriptCallResult SaveClipBoardBmpBody(SystemFunctionsState&, const ScriptCall& call) {
  const std::string path = PathArg(call, 0);
  const bool existed = FileExists(path);
  if (!CreatePathOnDisk(path)) return ScriptCallResult::Throw(kIllegalFileName);
  GRef<GdkPixbuf> image = ReadClipboardImage(ProcessDisplay());
  if (!image) {
    if (!existed) ::unlink(path.c_str());
    return BoolResult(call, false);
  }
  // A failed write is not reported, as on Windows.
  SaveImageFileAs(image.get(), path, "bmp");
  return BoolResult(call, true);
}

ScriptCallResult ScreenToJpgBody(SystemFunctionsState&, const ScriptCall& call) {
  auto at = [&](std::size_t index) { return jsc_value_to_int32(call.arguments[index]); };
  GRef<GdkPixbuf> image = CaptureScreen(ProcessDisplay(), at(0), at(1), at(2), at(3));
  return BoolResult(call, SaveImageFile(image.get(), PathArg(call, 4)));
}

}  // namespace duvo3
