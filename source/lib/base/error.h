// The one exception this program throws for its own failures. Its text is the whole report,
// byte for byte: what the host log records, or, for a ScriptError, what the script receives.
// Failures that callers tell apart are kinds of Error (ScriptError, XlsError, RijndaelError,
// ArchiveError, SessionFailure); the exceptions a library throws are caught where the library
// is called.
// Header-only, so that the helper programs beside duvo3 throw it too.
#pragma once

#include <stdexcept>
#include <string>

namespace duvo3 {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text) : std::runtime_error(text) {}
  explicit Error(const char* text) : std::runtime_error(text != nullptr ? text : "") {}
  std::string text() const { return what(); }
};

}  // namespace duvo3
