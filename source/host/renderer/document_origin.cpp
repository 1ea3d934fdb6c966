#include "host/renderer/document_origin.h"

#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_exception_scope.h"

namespace duvo3 {

namespace {

// The context is new and no page script has run in it, so the global's own "origin" is still
// the engine's.
inline constexpr const char kReadOrigin[] = "self.origin";

// The accessor is replaced on the document's prototype of this realm, not added to the
// document, so that the prototype's original setter cannot be taken and called on the
// document; it is made non-configurable so that no page script can put it back. The write is
// ignored rather than refused with an exception, as browsers do for documents whose origin
// may not be relaxed, so that pages which set document.domain out of habit go on working.
// A realm whose accessor is already fixed (the engine clears the same global twice) is left.
inline constexpr const char kFixDomain[] = R"JS((function () {
  var proto = Document.prototype;
  var original = Object.getOwnPropertyDescriptor(proto, "domain");
  if (!original || !original.configurable) return;
  Object.defineProperty(proto, "domain", {
    configurable: false,
    enumerable: original.enumerable,
    get: original.get,
    set: function (value) {}
  });
})();)JS";

}  // namespace

std::string DocumentOriginText(JSCContext* context) {
  if (context == nullptr) return std::string();
  ScriptExceptionScope scope(context);
  GRef<JSCValue> origin(jsc_context_evaluate(context, kReadOrigin, -1));
  if (scope.Failed() || !origin || !jsc_value_is_string(origin.get())) return std::string();
  return TakeGChar(jsc_value_to_string(origin.get()));
}

void RefuseDomainRelaxing(JSCContext* context) {
  if (context == nullptr) return;
  ScriptExceptionScope scope(context);
  GRef<JSCValue> ignored(jsc_context_evaluate(context, kFixDomain, -1));
}

}  // namespace duvo3
