// The one create/get/getAll/remove mechanism: a family of objects is one row saying its kind,
// where this process keeps its objects, its already-exists text and where existence is
// checked, the events whose listeners go on remove, whether remove of a missing name is true,
// how create makes the object and, for the kinds recorded in the shared registry (windows,
// trays, pages, IE pages), how they are recorded, listed and made again from their record.
// The four methods' bodies are generated from the row.
//
// The owner is what holds the family: the application object for dapp's families, a window
// for its pages and IE pages. An owner type says, through RecordParent(owner), under which
// parent its objects' records and cached script objects are kept (the application: none).
//
// Each kind registers its rows where it lives; dapp lists them through AddAppMethods
// (app_methods.h), a window's through its own method table.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/common/shared_state.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/object_map.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/text.h"

namespace duvo3 {

// Where create looks for a name already taken.
enum class ExistenceCheck {
  kThisProcess,     // this process's map
  kSharedRegistry,  // the shared registry, whichever process made the object
};

// What create hands the family's make: the call, and for the kinds whose create takes options
// their text as the message carries it.
struct FamilyCall {
  CallFrame& frame;
  std::string optionsText;
};

// The part of a row for the kinds recorded in the shared registry. Their create and remove
// tell the browser process (the name, and the options text when create takes options), and
// create writes the record that makes the object known to every process.
template <typename Owner, typename T>
struct RecordedFamily {
  bool createTakesOptions;
  // Get of a name this process does not hold: its object made from the record.
  std::shared_ptr<T> (*shell)(Owner& owner, const std::string& name, Json::Value record, int browserId);
  // getAll: the names as JSON text, read from the owner's record.
  std::string (*names)(Owner& owner);
};

template <typename Owner, typename T>
struct ObjectFamily {
  using Object = T;
  using OwnerType = Owner;

  ObjectKind kind;
  ObjectMap<T>& (*map)(Owner& owner);
  const char* alreadyExistsText;  // null: the family has a create of its own
  ExistenceCheck existsIn;
  std::span<const char* const> removedEvents;  // the listeners that go with the object
  bool removeOfMissingIsTrue;
  // Create: this process's object of the new name (null: this process keeps none); a recorded
  // kind writes its record here too.
  std::shared_ptr<T> (*make)(Owner& owner, const std::string& name, const FamilyCall& call);
  const RecordedFamily<Owner, T>* recorded = nullptr;
};

// ---- The operations on one family ----

template <typename Owner, typename T>
Json::Value FamilyRecord(Owner& owner, const ObjectFamily<Owner, T>& family, const std::string& name) {
  return RegistryGet(KindWord(family.kind), name, RecordParent(owner));
}

// Create: an empty name makes nothing (false); a name already held keeps its object. A
// recorded kind writes its record even then: the record is what every process goes by.
template <typename Owner, typename T, typename Maker>
bool CreateInFamily(Owner& owner, const ObjectFamily<Owner, T>& family, const std::string& name, Maker make) {
  if (name.empty()) return false;
  ObjectMap<T>& map = family.map(owner);
  if (family.recorded == nullptr && map.Contains(name)) return true;
  if (std::shared_ptr<T> made = make()) map.Insert(name, std::move(made));
  return true;
}

// Get: the script object of the name in this context, or the script null. A recorded kind
// gives null without a record; an object this process does not hold yet is made from the
// record.
template <typename Owner, typename T>
GRef<JSCValue> GetFromFamily(Owner& owner, const ObjectFamily<Owner, T>& family, JSCContext* context,
                             const std::string& name, int browserId) {
  ObjectMap<T>& map = family.map(owner);
  std::shared_ptr<T> object;
  if (family.recorded != nullptr) {
    Json::Value record = FamilyRecord(owner, family, name);
    if (record.isNull()) return GRef<JSCValue>(jsc_value_new_null(context));
    object = map.Find(name);
    if (!object) {
      object = family.recorded->shell(owner, name, std::move(record), browserId);
      map.Insert(name, object);
    }
  } else {
    object = map.Find(name);
  }
  if (!object) return GRef<JSCValue>(jsc_value_new_null(context));
  return object->MakeJsObject(context);
}

template <typename Owner, typename T>
std::string FamilyNames(Owner& owner, const ObjectFamily<Owner, T>& family) {
  return family.recorded != nullptr ? family.recorded->names(owner) : family.map(owner).NamesText();
}

// Remove: the script objects of the name go in every context, and so do the listeners of its
// events; a recorded kind's record goes at once, so the caller's next look-up agrees.
template <typename Owner, typename T>
bool RemoveFromFamily(Owner& owner, const ObjectFamily<Owner, T>& family, const std::string& name) {
  if (name.empty()) return false;
  if (!family.map(owner).Erase(name) && !family.removeOfMissingIsTrue) return false;
  const std::string parent = RecordParent(owner);
  ScriptObjectCache().Erase(KindWord(family.kind), ScriptObjectKey(name, parent));
  for (const char* event : family.removedEvents) ScriptListeners().Erase({family.kind, name, event});
  if (family.recorded != nullptr) RegistryRemove(KindWord(family.kind), name, parent);
  return true;
}

template <typename Owner, typename T>
bool ExistsInFamily(Owner& owner, const ObjectFamily<Owner, T>& family, const std::string& name) {
  if (family.existsIn == ExistenceCheck::kSharedRegistry) return !FamilyRecord(owner, family, name).isNull();
  return family.map(owner).Contains(name);
}

// ---- The generated bodies; the name is the first argument ----

template <const auto& Family>
void CreateBody(typename std::remove_cvref_t<decltype(Family)>::OwnerType& owner, CallFrame& frame) {
  const std::string name = frame.StringArgument(0);
  if (ExistsInFamily(owner, Family, name)) throw ScriptError(Family.alreadyExistsText);
  FamilyCall call{frame, {}};
  if (Family.recorded != nullptr) {
    frame.Add(name);
    if (Family.recorded->createTakesOptions) {
      call.optionsText = JsonToText(StorableArgument(frame.Argument(1)));
      frame.Add(call.optionsText);
    }
    frame.send = true;
  }
  CreateInFamily(owner, Family, name, [&] { return Family.make(owner, name, call); });
  frame.Return(GetFromFamily(owner, Family, frame.context, name, frame.browserId));
}

template <const auto& Family>
void GetBody(typename std::remove_cvref_t<decltype(Family)>::OwnerType& owner, CallFrame& frame) {
  frame.Return(GetFromFamily(owner, Family, frame.context, frame.StringArgument(0), frame.browserId));
}

template <const auto& Family>
void GetAllBody(typename std::remove_cvref_t<decltype(Family)>::OwnerType& owner, CallFrame& frame) {
  frame.ReturnString(FamilyNames(owner, Family));
}

template <const auto& Family>
void RemoveBody(typename std::remove_cvref_t<decltype(Family)>::OwnerType& owner, CallFrame& frame) {
  const std::string name = frame.StringArgument(0);
  if (Family.recorded != nullptr) {
    frame.Add(name);
    frame.send = true;
  }
  frame.ReturnBool(RemoveFromFamily(owner, Family, name));
}

}  // namespace duvo3
