/*
 * Formats and logs the record of a failed callback, describing the exception being handled.
 */
#include "lib/base/callback_guard.h"

namespace duvo3 {

std::string CurrentExceptionText() {
  try {
    // Rethrowing lets the catch clauses sort the active exception by its type.
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::string CallbackFailureText(const std::string& where, const std::string& text) {
  return "[Callback Error]:" + where + ": " + text;
}

void LogCallbackFailure(const char* where, const std::string& text) {
  WriteHostLog(CallbackFailureText(where != nullptr ? where : "", text), true);
}

}  // namespace duvo3
