#include "lib/base/callback_guard.h"

namespace duvo3 {

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text != nullptr ? text : "";
  } catch (...) {
    return "unknown exception";
  }
}

void LogCallbackFailure(const char* where, const std::string& text) {
  WriteHostLog(std::string("[Callback Error]:") + (where != nullptr ? where : "") + ": " + text, true);
}

}  // namespace duvo3
