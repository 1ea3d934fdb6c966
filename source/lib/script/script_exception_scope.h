// Collects the script exceptions that JavaScriptCore calls raise while the scope lives.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

// While it lives, an exception raised by any jsc_* call on `context` (a getter that throws,
// a failing method call) is kept here instead of on the context. So native code can read and
// check after each call without losing, or clobbering, an exception that a script callback
// had already raised on the context before this scope began. Scopes nest.
class ScriptExceptionScope {
 public:
  explicit ScriptExceptionScope(JSCContext* context);
  ~ScriptExceptionScope();
  ScriptExceptionScope(const ScriptExceptionScope&) = delete;
  ScriptExceptionScope& operator=(const ScriptExceptionScope&) = delete;

  JSCContext* context() const { return context_; }
  // True when an exception has been raised since construction or the last Take.
  bool Failed() const { return static_cast<bool>(exception_); }
  // The exception raised first since construction or the last Take; forgets it.
  GRef<JSCException> Take();
  // Its message, or the empty text.
  std::string TakeMessage();

 private:
  static void OnException(JSCContext* context, JSCException* exception, gpointer self);

  JSCContext* context_;
  GRef<JSCException> exception_;
};

}  // namespace duvo3
