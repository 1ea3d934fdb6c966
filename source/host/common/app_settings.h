// The values of the running application that both processes read: names, folders, the
// application id, the development mode, the log targets, the names of the shared kernel
// objects, the cipher key, the white list and the content types.
//
// The browser process fills the record during start-up, a web process from the initialisation
// data of the extension (or when it meets its first browser); both write on the main thread
// before the first browser exists and read without locks afterwards. Texts are narrow UTF-8;
// folders carry a trailing "/" once set.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/base/installed_record.h"
#include "lib/base/logs.h"
#include "lib/crypto/cipher_key_setting.h"

namespace duvo3 {

inline constexpr const char* kDefaultAppName = "duvo3app";

struct AppSettings {
  std::string app_name = kDefaultAppName;
  std::string app_folder;         // application folder
  std::string exe_folder;         // folder of the program, "config.ini", "contentType.properties"
  std::string dll_folder;         // folder whose "bin" sub-folder holds the browser engine
  std::string program_file_name;  // file name of the program
  std::string app_id;
  std::string launch_params;      // JSON array text of the command line
  // The host log and the application log; the logs write to this record's targets once the
  // record is installed.
  LogTargets logs;
  std::string log_folder;         // folder of the application log
  // The names of the shared kernel objects: "shareMemory_", "shareMemoryTemp_",
  // "shareMmMutex_", "shareMmMutexTemp_" and "Semaphore_", each followed by the app id.
  std::string share_memory_name;
  std::string share_memory_temp_name;
  std::string share_mm_mutex_name;
  std::string share_mm_mutex_temp_name;
  std::string semaphore_name;
  bool dev_mode = false;
  double scale_factor = 1.0;
  std::vector<std::string> white_list;                // masks of files served unencrypted
  std::map<std::string, std::string> content_types;   // extension (with ".") -> content type
  std::string cipher_key = kDefaultCipherKeyDefault;
  std::string instance_id;  // the running host instance, which answers keys and semaphores carry
};

// The settings of this process. Each process's main (the program's main, the web extension's
// entry) owns its record and installs it; nearly every piece of both processes reads a name
// or a folder from it, and threading a reference through every caller of every log line and
// url would be out of proportion, so they reach it through this one accessor. A program that
// installs none (a tool, the unit test of one piece) gets a record of defaults.
AppSettings& ProcessSettings();
// Makes `settings` the process's record and points the logs at its targets; null goes back to
// the defaults. The record must outlive its use.
void InstallSettings(AppSettings* settings);

// Settings of a test's own for one scope.
using ScopedSettings = ScopedRecord<AppSettings, ProcessSettings, InstallSettings>;

}  // namespace duvo3
