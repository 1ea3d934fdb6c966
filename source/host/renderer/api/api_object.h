// The native side of a host object that a script reaches by name: its instance name and the
// browser it was made for. Each kind's wrapper derives from ScriptWrapper, which gives it its
// script object; the wrapper is kept by name in the AppObject's map of its kind.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/renderer/api/script_object.h"
#include "lib/messaging/object_kind.h"

namespace duvo3 {

class ApiObject {
 public:
  ApiObject(int browserId, std::string name) : browserId_(browserId), name_(std::move(name)) {}
  virtual ~ApiObject() = default;
  ApiObject(const ApiObject&) = delete;
  ApiObject& operator=(const ApiObject&) = delete;

  const std::string& name() const { return name_; }
  // The browser the object was made for (0 where the kind has none).
  int browserId() const { return browserId_; }

 private:
  int browserId_;
  std::string name_;
};

// The name an object is kept under in this process's caches (script objects, listeners): its
// own name, and for a page its window's too, so that same-named pages of two windows never
// share an object or a listener.
std::string ScriptObjectKey(const std::string& name, const std::string& winName);

// The texts every kind without texts of its own uses: "failed to get " + kind + ".".
std::string FailedToGetText(const std::string& kind);

// A kind with its failure texts filled in and no members yet.
template <typename Native>
ScriptObjectKind<Native> NewServiceKind(const std::string& kind) {
  ScriptObjectKind<Native> result;
  result.kind = kind;
  result.methodGoneText = FailedToGetText(kind);
  result.propertyGoneText = FailedToGetText(kind);
  result.getErrorText = "get " + kind + " property error.";
  result.setErrorText = "set " + kind + " property error.";
  return result;
}

// The one wrapper of every kind a script reaches by name. `Derived` is the kind's class; it
// hides ScriptKind with a table of its own once it has members.
template <typename Derived, ObjectKind Kind>
class ScriptWrapper : public ApiObject, public std::enable_shared_from_this<Derived> {
 public:
  ScriptWrapper(int browserId, std::string name) : ApiObject(browserId, std::move(name)) {}
  static constexpr ObjectKind kKind = Kind;

  // The object's script object in this context, kept in the JsObjectCache under (kind, name).
  // It holds the wrapper weakly: once the map drops the wrapper, its methods fail with the
  // kind's "failed to get" text instead of acting on an object the application removed.
  GRef<JSCValue> MakeJsObject(JSCContext* context) {
    const std::string key = ScriptObjectKey(name(), static_cast<const Derived*>(this)->Address().winName);
    return MakeScriptObject<Derived>(context, Derived::ScriptKind(), key,
                                     ResolveWeakly(this->shared_from_this()));
  }

  // A kind without members yet: only its failure texts.
  static const ScriptObjectKind<Derived>& ScriptKind() {
    static const ScriptObjectKind<Derived> kind = NewServiceKind<Derived>(KindWord(Kind));
    return kind;
  }

  ObjectAddress Address() const { return {Kind, name(), {}}; }
};

// Puts `object` on the context's global object under `globalName`.
void DefineScriptGlobal(JSCContext* context, const char* globalName, JSCValue* object);

// Puts a new script object of `native` ("dapp", "dwin", "dpage") on the context's global
// object: the one the context had for the same object is dropped first, so a new document
// gets a new object.
template <typename Native>
void SetScriptGlobal(JSCContext* context, const char* globalName, Native& native) {
  const std::string key = ScriptObjectKey(native.name(), native.Address().winName);
  ScriptObjectCache().Erase(context, Native::ScriptKind().kind, key);
  GRef<JSCValue> object = native.MakeJsObject(context);
  DefineScriptGlobal(context, globalName, object.get());
}

}  // namespace duvo3
