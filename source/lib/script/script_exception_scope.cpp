/*
 * Collects the script exception raised while a scope is alive by pushing a handler on the context
 * when the scope is built and popping it when the scope is destroyed, so scopes must end in
 * reverse order of creation. Only the first exception is kept. Take and TakeMessage hand it over
 * and clear it, so a later failure is recorded afresh.
 */
#include "lib/script/script_exception_scope.h"

namespace duvo3 {

ScriptExceptionScope::ScriptExceptionScope(JSCContext* context) : context_(context) {
  jsc_context_push_exception_handler(context_, &ScriptExceptionScope::OnException, this, nullptr);
}

ScriptExceptionScope::~ScriptExceptionScope() { jsc_context_pop_exception_handler(context_); }

void ScriptExceptionScope::OnException(JSCContext*, JSCException* exception, gpointer self) {
  auto* scope = static_cast<ScriptExceptionScope*>(self);
  // The first failure is the cause; later ones are consequences of carrying on.
  if (!scope->exception_) scope->exception_ = GRef<JSCException>::Retain(exception);
}

GRef<JSCException> ScriptExceptionScope::Take() { return std::exchange(exception_, {}); }

std::string ScriptExceptionScope::TakeMessage() {
  GRef<JSCException> exception = Take();
  if (!exception) return {};
  const char* message = jsc_exception_get_message(exception.get());
  // An exception without a message gives "".
  return message ? message : "";
}

}  // namespace duvo3
