// The one failure a body of a script object reports to its script: the exact text the script
// receives as its exception. Bodies, getters and branches throw it; RunGuarded turns it into
// the script's exception, and anything else thrown becomes the kind's generic text.
#pragma once

#include <string>

#include "lib/base/error.h"

namespace duvo3 {

// What the script receives, byte for byte (text()).
class ScriptError : public Error {
 public:
  using Error::Error;
};

}  // namespace duvo3
