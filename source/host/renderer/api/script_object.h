// The one shape of every host object a page's script sees.
//
// A kind (dapp, a window, a database, ...) is described as data: its kind word, its properties
// in their documented order (each a getter and, when writable, a setter), its methods in their
// documented order (each an argument rule and a body) and its failure texts. MakeScriptObject
// builds the script object of one instance of a kind once per script context: a plain object
// whose properties are own accessor properties and whose methods are functions served by one
// handler for the whole object.
//
// Bodies and getters report failures by throwing a ScriptError, whose text the script receives
// word for word; anything else reaches the script as the kind's generic text ("function call
// error." by default). Nothing thrown ever crosses into the engine.
//
// Everything here runs on the render process's main thread.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/renderer/api/argument_check.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/script_error.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_function.h"

namespace duvo3 {

template <typename Native>
struct ScriptProperty {
  using Getter = ScriptCallResult (*)(Native& native, JSCContext* context, const std::string& name);
  // Returns a failure text, or nothing.
  using Setter = std::optional<std::string> (*)(Native& native, JSCContext* context,
                                                const std::string& name, JSCValue* value);
  ScriptProperty(std::string name, Getter get, Setter set, std::string takes = {})
      : name(std::move(name)), get(get), set(set), takes(std::move(takes)) {}

  std::string name;
  Getter get = nullptr;
  Setter set = nullptr;  // null: read-only; a write is ignored without an error
  // What a write takes, as the API reference names it ("int", "bool"...); empty where the
  // setter sorts out any value itself.
  std::string takes;
};

template <typename Native>
struct ScriptMethod {
  using Body = ScriptCallResult (*)(Native& native, const ScriptCall& call);
  std::string name;
  ArgCheck check;
  Body body = nullptr;
};

template <typename Native>
struct ScriptObjectKind {
  std::string kind;  // the kind word of the cache ("app", "db", ...)
  std::vector<ScriptProperty<Native>> properties;
  std::vector<ScriptMethod<Native>> methods;
  std::string methodGoneText;    // a method called after the native object went
  std::string propertyGoneText;  // a property read after the native object went
  std::string getErrorText;      // an unexpected failure of a getter; empty: function call error
  std::string setErrorText;      // the same for a setter
  bool readOnlyMethods = false;  // a script cannot replace the methods (a write is ignored)
};

// Finds the native object behind a script object at each access; null once it has gone.
template <typename Native>
using NativeResolver = std::function<std::shared_ptr<Native>()>;

template <typename Native>
NativeResolver<Native> ResolveStrongly(std::shared_ptr<Native> native) {
  return [native] { return native; };
}
template <typename Native>
NativeResolver<Native> ResolveWeakly(const std::shared_ptr<Native>& native) {
  return [weak = std::weak_ptr<Native>(native)] { return weak.lock(); };
}

// Runs `work`, turning what it throws into the script's exception: a ScriptError's text
// unchanged, anything else `otherText` (empty: "function call error.").
ScriptCallResult RunGuarded(const std::function<ScriptCallResult()>& work,
                            const std::string& otherText = std::string());

namespace script_object_detail {

struct ErasedProperty {
  std::string name;
  std::function<ScriptCallResult(JSCContext*)> get;
  std::function<std::optional<std::string>(JSCContext*, JSCValue*)> set;  // empty: ignore writes
};

GRef<JSCValue> Build(JSCContext* context, std::vector<ErasedProperty> properties,
                     const std::vector<std::string>& methodNames,
                     const std::shared_ptr<ScriptFunctionHandler>& handler, bool readOnlyMethods);

template <typename Native>
class KindHandler : public ScriptFunctionHandler {
 public:
  KindHandler(const ScriptObjectKind<Native>& kind, NativeResolver<Native> resolve)
      : kind_(kind), resolve_(std::move(resolve)) {}

  ScriptCallResult Execute(const ScriptCall& call) override {
    return RunGuarded([&]() -> ScriptCallResult {
      for (const ScriptMethod<Native>& method : kind_.methods) {
        if (method.name != call.name) continue;
        if (auto failure = CheckArguments(method.check, call.arguments)) {
          return ScriptCallResult::Throw(*failure);
        }
        std::shared_ptr<Native> native = resolve_();
        if (!native) return ScriptCallResult::Throw(kind_.methodGoneText);
        return method.body ? method.body(*native, call) : ScriptCallResult{};
      }
      return {};
    });
  }

  ScriptCallResult Get(JSCContext* context, const ScriptProperty<Native>& property) const {
    return RunGuarded(
        [&]() -> ScriptCallResult {
          std::shared_ptr<Native> native = resolve_();
          if (!native) return ScriptCallResult::Throw(kind_.propertyGoneText);
          return property.get ? property.get(*native, context, property.name) : ScriptCallResult{};
        },
        kind_.getErrorText);
  }

  std::optional<std::string> Set(JSCContext* context, const ScriptProperty<Native>& property,
                                 JSCValue* value) const {
    ScriptCallResult result = RunGuarded(
        [&]() -> ScriptCallResult {
          std::shared_ptr<Native> native = resolve_();
          if (!native) return ScriptCallResult::Throw(kind_.propertyGoneText);
          if (auto failure = property.set(*native, context, property.name, value)) {
            return ScriptCallResult::Throw(*failure);
          }
          return {};
        },
        kind_.setErrorText);
    return result.exception;
  }

 private:
  const ScriptObjectKind<Native>& kind_;
  NativeResolver<Native> resolve_;
};

}  // namespace script_object_detail

// Builds a new script object of the kind for one instance, without the cache. `kind` must
// outlive every object built from it (kinds are static tables).
template <typename Native>
GRef<JSCValue> BuildScriptObject(JSCContext* context, const ScriptObjectKind<Native>& kind,
                                 NativeResolver<Native> resolve) {
  using Handler = script_object_detail::KindHandler<Native>;
  auto handler = std::make_shared<Handler>(kind, std::move(resolve));
  std::vector<script_object_detail::ErasedProperty> properties;
  for (const ScriptProperty<Native>& property : kind.properties) {
    script_object_detail::ErasedProperty erased;
    erased.name = property.name;
    erased.get = [handler, &property](JSCContext* c) { return handler->Get(c, property); };
    if (property.set) {
      erased.set = [handler, &property](JSCContext* c, JSCValue* v) { return handler->Set(c, property, v); };
    }
    properties.push_back(std::move(erased));
  }
  std::vector<std::string> names;
  for (const ScriptMethod<Native>& method : kind.methods) names.push_back(method.name);
  return script_object_detail::Build(context, std::move(properties), names, handler,
                                     kind.readOnlyMethods);
}

// The factory of every kind: the script object of (kind, instance name) in this context, built
// on first use and kept in the process's JsObjectCache.
template <typename Native>
GRef<JSCValue> MakeScriptObject(JSCContext* context, const ScriptObjectKind<Native>& kind,
                                const std::string& instanceName, NativeResolver<Native> resolve) {
  JsObjectCache& cache = ScriptObjectCache();
  if (GRef<JSCValue> kept = cache.Find(context, kind.kind, instanceName)) return kept;
  GRef<JSCValue> object = BuildScriptObject(context, kind, std::move(resolve));
  cache.Insert(context, kind.kind, instanceName, object);
  return cache.Find(context, kind.kind, instanceName);
}

}  // namespace duvo3
