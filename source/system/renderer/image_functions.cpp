#include <unistd.h>

#include "lib/base/files.h"
#include "lib/script/call_arguments.h"
#include "platform/ximage/screen_image.h"
#include "platform/xwindows/x_display.h"
#include "system/renderer/window_functions.h"

namespace duvo3 {

using namespace system_call;

// A clipboard without an image answers false and leaves no file behind; the folders on the
// way, once made, stay, as mkdir's do.
ScriptCallResult SaveClipBoardBmpBody(SystemFunctionsState&, const ScriptCall& call) {
  // The path as the disk takes it before anything is made or saved there.
  const std::string path = DiskPath(PathArg(call, 0));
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
  GRef<GdkPixbuf> image = CaptureScreen(ProcessDisplay(), IntArg(call, 0), IntArg(call, 1),
                                        IntArg(call, 2), IntArg(call, 3));
  return BoolResult(call, SaveImageFile(image.get(), DiskPath(PathArg(call, 4))));
}

}  // namespace duvo3
