// A quick look at the foundation from the command line: prints what it can find out and
// exits 0, so the example script has something to run before the host exists.
#include <cstdio>

#include "lib/base/content_types.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

int main() {
  using namespace duvo3;
  const std::string exe_folder = GetExeFolder();
  std::map<std::string, std::string> types;
  LoadContentTypes(exe_folder, types);
  auto html = types.find(".html");
  std::string page = "pages\\main.html";
  NormalizePageUrl(page, std::string());

  std::printf("duvo3 foundation smoke\n");
  std::printf("now:           %s\n", NowText().c_str());
  std::printf("new guid:      %s\n", NewGuidText().c_str());
  std::printf("exe folder:    %s\n", exe_folder.c_str());
  std::printf("host log path: %s\n", DefaultHostLogPath().c_str());
  std::printf("version:       %s\n", FileVersionText("/proc/self/exe").c_str());
  std::printf(".html is:      %s (%zu content types from %s%s)\n",
              html == types.end() ? "(no table)" : html->second.c_str(), types.size(),
              exe_folder.c_str(), kContentTypeFileName);
  std::printf("page url:      %s\n", page.c_str());
  std::printf("json:          %s\n", JsonToText(ParseJsonText("{\"b\":[1,0.5],\"a\":\"\xC3\xA9\"}")).c_str());
  return 0;
}
