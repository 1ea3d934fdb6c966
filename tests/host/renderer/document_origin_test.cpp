/*
 * Tests two helpers over a bare script context. DocumentOriginText must give back the global
 * self.origin only when it is a text, and must leave no exception pending. RefuseDomainRelaxing
 * must leave document.domain readable but stop every way of changing it, and must do nothing in a
 * context that has no document. Each check builds its own context, so no global from one case
 * reaches the next.
 */
#include "host/renderer/document_origin.h"

#include <jsc/jsc.h>

#include <string>

#include <gtest/gtest.h>

#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

// Clears any exception after evaluating, so a setup or an attempt that throws does not leave one
// pending for the checks that follow; with no value it gives the empty text.
std::string Evaluate(JSCContext* context, const char* source) {
  GRef<JSCValue> value(jsc_context_evaluate(context, source, -1));
  jsc_context_clear_exception(context);
  return value ? TakeGChar(jsc_value_to_string(value.get())) : std::string();
}

TEST(DocumentOriginTest, ReadsTheGlobalsOriginAndNothingElse) {
  struct Case {
    const char* setup;
    const char* expected;
  };
  // Only a text origin is read, and a text of "null" counts as a real origin. A missing global, a
  // number or a throwing getter all give the empty text.
  const Case cases[] = {
      {"var self = {origin: 'duvo-app://my-app'};", "duvo-app://my-app"},
      {"var self = {origin: 'null'};", "null"},
      {"", ""},                                        // no global to read
      {"var self = {origin: 42};", ""},                // not a text
      {"var self = {get origin() { throw 1; }};", ""}, // a throwing getter
  };
  for (const Case& c : cases) {
    GRef<JSCContext> context(jsc_context_new());
    Evaluate(context.get(), c.setup);
    EXPECT_EQ(DocumentOriginText(context.get()), c.expected) << c.setup;
    // The throwing getter in particular must not leave its exception on the context.
    EXPECT_EQ(jsc_context_get_exception(context.get()), nullptr) << c.setup;
  }
  EXPECT_EQ(DocumentOriginText(nullptr), "");
}

// A document whose prototype carries a domain accessor, as the engine's has.
constexpr const char* kFakeDocument = R"JS(
  function Document() { this.current = "app.example.com"; }
  Object.defineProperty(Document.prototype, "domain", {
    configurable: true, enumerable: true,
    get: function () { return this.current; },
    set: function (value) { this.current = String(value); }
  });
  var document = new Document();
)JS";

TEST(DocumentOriginTest, DocumentDomainCanBeReadButNotRelaxed) {
  GRef<JSCContext> context(jsc_context_new());
  Evaluate(context.get(), kFakeDocument);
  // The second call must not throw, even though the accessor has already been replaced.
  RefuseDomainRelaxing(context.get());
  RefuseDomainRelaxing(context.get());  // the same global cleared twice
  EXPECT_EQ(jsc_context_get_exception(context.get()), nullptr);

  const struct {
    const char* attempt;
  } attempts[] = {
      {"document.domain = 'example.com';"},
      {"'use strict'; document.domain = 'example.com';"},
      // The prototype's setter is not the original one any more.
      {"Object.getOwnPropertyDescriptor(Document.prototype, 'domain').set"
       ".call(document, 'example.com');"},
      // Nor can the accessor be put back.
      {"Object.defineProperty(Document.prototype, 'domain', {set: function (v) {"
       " this.current = v; }});"},
      {"delete Document.prototype.domain; document.domain = 'example.com';"},
  };
  // Every attempt runs in the same context, so each later attempt also meets whatever the earlier
  // ones left behind; the domain must still read the first value after each one.
  for (const auto& a : attempts) {
    Evaluate(context.get(), a.attempt);
    EXPECT_EQ(Evaluate(context.get(), "document.domain"), "app.example.com") << a.attempt;
  }
  // Even the delete attempt leaves the property in place, so reads of the domain keep working.
  EXPECT_EQ(Evaluate(context.get(), "'domain' in document"), "true");
}

TEST(DocumentOriginTest, AContextWithoutADocumentIsLeftAlone) {
  GRef<JSCContext> context(jsc_context_new());
  RefuseDomainRelaxing(context.get());
  EXPECT_EQ(jsc_context_get_exception(context.get()), nullptr);
  EXPECT_EQ(Evaluate(context.get(), "typeof Document"), "undefined");
  // A null context is accepted without effect.
  RefuseDomainRelaxing(nullptr);
}

}  // namespace
}  // namespace duvo3
