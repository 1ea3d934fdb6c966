// The edge of every GLib, GTK, WebKit and JavaScriptCore callback: a C++ exception that crossed
// into C code would end the process, so each callback runs its body inside GuardCallback,
// which stops whatever the body throws, writes it to the host log under the callback's name
// and gives the callback's documented fallback result.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "lib/base/logs.h"

namespace duvo3 {

// The text of the exception being handled: what() of an Error or another std::exception,
// "unknown exception" for anything else. Call only inside a catch block.
std::string CurrentExceptionText();

// The record of a callback or listener that failed: "[Callback Error]:" + where + ": " + text.
std::string CallbackFailureText(const std::string& where, const std::string& text);
// That record, to the host log.
void LogCallbackFailure(const char* where, const std::string& text);

// Runs `body`; what it throws is logged and `fallback` is returned instead.
template <typename Body, typename Result = std::invoke_result_t<Body>>
Result GuardCallback(const char* where, Body&& body, Result fallback) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    try {
      LogCallbackFailure(where, CurrentExceptionText());
    } catch (...) {
    }
    return fallback;
  }
}

// The same for a callback without a result.
template <typename Body>
void GuardCallback(const char* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    try {
      LogCallbackFailure(where, CurrentExceptionText());
    } catch (...) {
    }
  }
}

}  // namespace duvo3
