// Reads arbitrary JSON texts as the options a page passes to createWin and createPage. The
// parsers never throw and write the effective options back into the record, which the other
// process reads again: reading the rewritten record must give the same options.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <json/json.h>

#include "lib/base/error.h"
#include "lib/base/text.h"
#include "windows/common/page_options.h"
#include "windows/common/window_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  Json::Value parsed;
  try {
    parsed = duvo3::ParseJsonText(std::string(reinterpret_cast<const char*>(bytes), size));
  } catch (const duvo3::Error&) {
    return 0;
  }
  const duvo3::ScreenExtent screen{1920, 1080};

  Json::Value window = parsed;
  const duvo3::WindowOptions windowOptions = duvo3::ParseWindowOptions(window, screen);
  Json::Value windowAgain = duvo3::ParseJsonText(duvo3::JsonToText(window));
  if (duvo3::ParseWindowOptions(windowAgain, screen) != windowOptions) std::abort();

  Json::Value page = parsed;
  const duvo3::PageOptions pageOptions = duvo3::ParsePageOptions(page);
  Json::Value pageAgain = duvo3::ParseJsonText(duvo3::JsonToText(page));
  // The record is written back as a page's whatever type it said.
  duvo3::PageOptions pageExpected = pageOptions;
  pageExpected.type = 2;
  if (duvo3::ParsePageOptions(pageAgain) != pageExpected) std::abort();
  return 0;
}
