// The native side of a host object that a script reaches by name: its instance name and the
// browser it was made for. Each kind's wrapper derives from it and describes its script object
// as a ScriptObjectKind; the wrapper is kept by name in the AppObject's map of its kind.
#pragma once

#include <string>
#include <utility>

#include "host/renderer/api/script_object.h"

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

// The script object of a wrapper in this context, kept in the V8ObjectCache under (kind, name).
// The script object holds the wrapper weakly: once the map drops it, its methods fail with the
// kind's "failed to get" text instead of acting on an object the application removed.
template <typename Wrapper>
GRef<JSCValue> MakeWrapperV8Object(JSCContext* context, const ScriptObjectKind<Wrapper>& kind,
                                   const std::shared_ptr<Wrapper>& wrapper) {
  return MakeScriptObject<Wrapper>(context, kind, wrapper->name(), ResolveWeakly(wrapper));
}

}  // namespace duvo3
