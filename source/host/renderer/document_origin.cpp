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

// Everything the replacements call is taken before any page script runs, and the command is
// read once, so that no page's own String, RegExp or Function methods see or change it.
// execCommand runs only the editing commands that neither read nor write the clipboard (nor
// the engine's kill ring, which its yank commands paste from): the engine knows several
// clipboard commands besides "copy", "cut" and "paste" ("PasteAsPlainText",
// "PasteAndMatchStyle", "PasteAsQuotation", ...) and may learn more, so a command not known to
// be harmless is refused as one the engine does not support. The engine matches a command's
// name ignoring the case of ASCII letters alone, and so does the list.
inline constexpr const char kRefuseClipboard[] = R"JS((function () {
  var apply = Reflect.apply;
  var define = Object.defineProperty;
  var text = String;
  var codeAt = String.prototype.charCodeAt;
  var fromCode = String.fromCharCode;
  var lowerAscii = function (name) {
    var lowered = '';
    for (var i = 0; i < name.length; i++) {
      var code = apply(codeAt, name, [i]);
      lowered += fromCode(code >= 65 && code <= 90 ? code + 32 : code);
    }
    return lowered;
  };
  var reject = Promise.reject;
  var PromiseType = Promise;
  var harmless = Object.create(null);
  ['alignCenter', 'alignJustified', 'alignLeft', 'alignRight', 'backColor', 'bold',
   'contentReadOnly', 'createLink', 'defaultParagraphSeparator', 'delete', 'findString',
   'fontName', 'fontSize', 'fontSizeDelta', 'foreColor', 'formatBlock', 'forwardDelete',
   'hiliteColor', 'indent', 'insertHorizontalRule', 'insertHTML', 'insertImage',
   'insertLineBreak', 'insertNewlineInQuotedContent', 'insertOrderedList', 'insertParagraph',
   'insertText', 'insertUnorderedList', 'italic', 'justifyCenter', 'justifyFull', 'justifyLeft',
   'justifyNone', 'justifyRight', 'makeTextWritingDirectionLeftToRight',
   'makeTextWritingDirectionNatural', 'makeTextWritingDirectionRightToLeft', 'outdent', 'print',
   'redo', 'removeFormat', 'selectAll', 'strikethrough', 'styleWithCSS', 'subscript',
   'superscript', 'transpose', 'underline', 'undo', 'unlink', 'unscript', 'unselect', 'useCSS'
  ].forEach(function (name) { harmless[lowerAscii(name)] = true; });
  var execute = Document.prototype.execCommand;
  if (typeof execute === 'function') {
    define(Document.prototype, 'execCommand', {
      configurable: false, writable: false, enumerable: true,
      value: function execCommand(command) {
        var name = text(command);
        if (harmless[lowerAscii(name)] !== true) return false;
        var rest = [name];
        for (var i = 1; i < arguments.length; i++) rest[i] = arguments[i];
        return apply(execute, this, rest);
      }
    });
  }
  var type = typeof Clipboard === 'function' ? Clipboard.prototype : null;
  ['read', 'readText', 'write', 'writeText'].forEach(function (method) {
    if (!type || typeof type[method] !== 'function') return;
    define(type, method, {
      configurable: false, writable: false, enumerable: true,
      value: function () { return apply(reject, PromiseType, [new DOMException('', 'NotAllowedError')]); }
    });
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

namespace duvo3 {

void RefuseClipboardScripts(JSCContext* context) {
  if (context == nullptr) return;
  ScriptExceptionScope scope(context);
  GRef<JSCValue> ignored(jsc_context_evaluate(context, kRefuseClipboard, -1));
}

}  // namespace duvo3
