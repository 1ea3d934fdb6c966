// The launcher: starts the host program for the application beside it, optionally behind
// a loading splash. It always exits with code 0.
#include <gdk/gdk.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "launcher/launcher_config.h"
#include "launcher/loading_splash.h"
#include "launcher/main_program.h"
#include "lib/base/files.h"

int main(int argc, char** argv) {
  using namespace duvo3::launcher;
  try {
    // Finding the splash and sending it "stop" works over X11 only.
    gdk_set_allowed_backends("x11");
    std::vector<std::string> ownArguments(argv + 1, argv + argc);
    LauncherConfig config = ReadLauncherConfig(duvo3::GetExeFolder());
    if (config.isShowLoading == "1") return RunLoadingSplash(config, ownArguments);
    StartMainProgram(config, ownArguments);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "launcher: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "launcher: unexpected failure\n");
  }
  return 0;
}
