// Installing a dvo package given on the command line.
#pragma once

#include <string>

namespace duvo3 {

// Installs the package into the target folder with the default cipher key. Failures (the
// archive library missing, a damaged package) are written to the host log; the start-up ends
// either way. True when the package was installed.
bool InstallPackageForStartup(const std::string& packagePath, const std::string& targetFolder);

}  // namespace duvo3
