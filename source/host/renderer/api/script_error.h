// The one failure a body of a script object reports to its script: the exact text the script
// receives as its exception. Bodies, getters and branches throw it; RunGuarded turns it into
// the script's exception, and anything else thrown becomes the kind's generic text.
#pragma once

#include <stdexcept>
#include <string>

namespace duvo3 {

class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& text) : std::runtime_error(text) {}
  explicit ScriptError(const char* text) : std::runtime_error(text != nullptr ? text : "") {}
  // What the script receives, byte for byte.
  std::string text() const { return what(); }
};

}  // namespace duvo3
