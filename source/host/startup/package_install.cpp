#include "host/startup/package_install.h"

#include <exception>

#include "lib/archive/seven_zip_archiver.h"
#include "host/common/app_settings.h"
#include "host/startup/message_box.h"

namespace duvo3 {

namespace {
inline constexpr const char* kPackageFormat = "CLSID_CFormat7z";
}

bool InstallPackageForStartup(const std::string& packagePath, const std::string& targetFolder) {
  // The start-up ends after an installation whatever its outcome; a failure is worth a line in
  // the host log and on stderr rather than an exception through main.
  try {
    SevenZipArchiver archiver(ProcessSettings().dll_folder);
    if (archiver.InstallDvoPackage(packagePath, kPackageFormat, targetFolder, ProcessSettings().cipher_key,
                                  ProcessSettings().white_list)) {
      return true;
    }
    ReportStartupFailure("the package could not be installed: " + packagePath);
  } catch (const std::exception& e) {
    ReportStartupFailure(e.what());
  }
  return false;
}

}  // namespace duvo3
