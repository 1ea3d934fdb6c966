// Reads arbitrary bytes as an application's "manifest.json", plain or cipher text, and takes
// the settings from it the way the start-up does. What the start-up derives from the manifest
// for the file system must stay inside the application folder: the log folder holds no
// separator or "..", the log file's name no separator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "host/startup/manifest.h"
#include "fuzz_file.h"
#include "lib/base/error.h"

namespace {

void CheckSettings(const std::string& text) {
  Json::Value manifest;
  std::string problem;
  if (!duvo3::ParseManifest(text, manifest, problem)) {
    // The host log line of the refusal stays one line.
    if (problem.empty() || problem.find('\n') != std::string::npos) std::abort();
    return;
  }
  if (!manifest.isObject()) std::abort();
  duvo3::ManifestSettings settings;
  try {
    settings = duvo3::ReadManifestSettings(manifest, {"name", "id"});
  } catch (const duvo3::Error&) {
    return;  // the start-up refuses such a manifest
  }
  (void)duvo3::ManifestSettingsRefusal(settings.info);
  const std::string logdir = duvo3::SafeLogDir(settings.info.logdir);
  if (logdir.find('/') != std::string::npos || logdir.find("..") != std::string::npos) std::abort();
  if (duvo3::LogFileName(settings.info.name).find('/') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  try {
    CheckSettings(input);
    const duvo3::ManifestText read =
        duvo3::ReadManifestText(duvo3::fuzz::FileWith(input), "fuzz-key");
    if (read.refusal == nullptr && !read.plain) CheckSettings(read.text);
  } catch (const duvo3::Error&) {
    // The JSON helpers' internal failure, which the start-up reports.
  }
  return 0;
}
