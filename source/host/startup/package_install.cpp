#include "host/startup/package_install.h"

#include <exception>

#include "lib/archive/seven_zip_archiver.h"
#include "lib/base/app_values.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {
inline constexpr const char* kPackageFormat = "CLSID_CFormat7z";
}

bool InstallPackageForStartup(const std::string& packagePath, const std::string& targetFolder) {
  // The start-up ends after an installation whatever its outcome; a failure is worth a line in
  // the host log rather than an exception through main.
  try {
    SevenZipArchiver archiver;
    if (archiver.InstallDvoPackage(packagePath, kPackageFormat, targetFolder, DefaultCipherKey())) {
      return true;
    }
    WriteHostLog("the package could not be installed: " + packagePath);
  } catch (const std::exception& e) {
    WriteHostLog(e.what());
  }
  return false;
}

}  // namespace duvo3
