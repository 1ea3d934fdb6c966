// dapp's create/get/getAll/remove families as data: each family is one row saying its kind, its
// map in the AppObject, its already-exists text and where existence is checked, the events
// whose listeners go on remove and whether remove of a missing name is true. The bodies of the
// four methods are generated from the row; the families whose methods really differ (windows
// and trays, which send messages and live in the shared registry, and the creation of transfer
// tasks, which reads its own arguments) keep small bodies of their own in
// app_object_methods.cpp.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <span>
#include <string>

#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_error.h"

namespace duvo3 {

// Where create looks for a name already taken.
enum class ExistenceCheck {
  kThisProcess,     // this process's map
  kSharedRegistry,  // the shared registry, whichever process made the object
};

template <typename T>
struct ObjectFamily {
  using Object = T;
  using Make = std::shared_ptr<T> (*)(AppObject& app, const std::string& name, CallFrame& frame);

  ObjectKind kind;
  ObjectMap<T>& (AppObject::*map)();
  const char* alreadyExistsText;  // null: the family has a create of its own
  ExistenceCheck existsIn;
  std::span<const char* const> removedEvents;  // the listeners that go with the object
  bool removeOfMissingIsTrue;
  Make make;  // the object create makes from the call; null for a create of its own
};

// ---- The operations on one family ----

// Create: an empty name makes nothing (false); a name already held keeps its object.
template <typename T, typename Maker>
bool CreateInFamily(AppObject& app, const ObjectFamily<T>& family, const std::string& name, Maker make) {
  if (name.empty()) return false;
  ObjectMap<T>& map = (app.*family.map)();
  if (!map.Contains(name)) map.Insert(name, make());
  return true;
}

// Get: the script object of the name in this context, or the script null.
template <typename T>
GRef<JSCValue> GetFromFamily(AppObject& app, const ObjectFamily<T>& family, JSCContext* context,
                             const std::string& name) {
  std::shared_ptr<T> object = (app.*family.map)().Find(name);
  if (!object) return GRef<JSCValue>(jsc_value_new_null(context));
  return object->MakeJsObject(context);
}

// Remove: the script objects of the name go in every context, and so do the listeners of its
// events.
template <typename T>
bool RemoveFromFamily(AppObject& app, const ObjectFamily<T>& family, const std::string& name) {
  if (name.empty()) return false;
  if (!(app.*family.map)().Erase(name) && !family.removeOfMissingIsTrue) return false;
  ScriptObjectCache().Erase(KindWord(family.kind), name);
  for (const char* event : family.removedEvents) ScriptListeners().Erase({family.kind, name, event});
  return true;
}

template <typename T>
bool ExistsInFamily(AppObject& app, const ObjectFamily<T>& family, const std::string& name) {
  if (family.existsIn == ExistenceCheck::kSharedRegistry) {
    return !RegistryGet(KindWord(family.kind), name).isNull();
  }
  return (app.*family.map)().Contains(name);
}

// Get of the kinds recorded in the shared registry (windows, trays): the script null without a
// record; an object this process does not hold yet is made from the record as a shell.
template <typename T, typename MakeShell>
GRef<JSCValue> GetRegistered(ObjectMap<T>& map, ObjectKind kind, JSCContext* context,
                             const std::string& name, MakeShell makeShell) {
  const Json::Value record = RegistryGet(KindWord(kind), name);
  if (record.isNull()) return GRef<JSCValue>(jsc_value_new_null(context));
  std::shared_ptr<T> object = map.Find(name);
  if (!object) {
    object = makeShell(record);
    map.Insert(name, object);
  }
  return object->MakeJsObject(context);
}

// ---- The generated bodies; the name is the first argument ----

template <const auto& Family>
void CreateBody(AppObject& app, CallFrame& frame) {
  const std::string name = frame.StringArgument(0);
  if (ExistsInFamily(app, Family, name)) throw ScriptError(Family.alreadyExistsText);
  CreateInFamily(app, Family, name, [&] { return Family.make(app, name, frame); });
  frame.Return(GetFromFamily(app, Family, frame.context, name));
}

template <const auto& Family>
void GetBody(AppObject& app, CallFrame& frame) {
  frame.Return(GetFromFamily(app, Family, frame.context, frame.StringArgument(0)));
}

template <const auto& Family>
void GetAllBody(AppObject& app, CallFrame& frame) {
  frame.ReturnString((app.*Family.map)().NamesText());
}

template <const auto& Family>
void RemoveBody(AppObject& app, CallFrame& frame) {
  frame.ReturnBool(RemoveFromFamily(app, Family, frame.StringArgument(0)));
}

// ---- The rows ----

namespace family_make {
std::shared_ptr<DbObject> Db(AppObject& app, const std::string& name, CallFrame& frame);
std::shared_ptr<RegObject> Reg(AppObject& app, const std::string& name, CallFrame& frame);
std::shared_ptr<TextFileObject> TextFile(AppObject& app, const std::string& name, CallFrame& frame);
std::shared_ptr<XlsObject> Xls(AppObject& app, const std::string& name, CallFrame& frame);
}  // namespace family_make

inline constexpr ObjectFamily<DbObject> kDbFamily{
    ObjectKind::kDb, &AppObject::dbObjects, kDbAlreadyExists, ExistenceCheck::kThisProcess,
    {}, false, &family_make::Db};
inline constexpr ObjectFamily<RegObject> kRegFamily{
    ObjectKind::kReg, &AppObject::regObjects, kRegAlreadyExists, ExistenceCheck::kThisProcess,
    {}, false, &family_make::Reg};
inline constexpr ObjectFamily<TextFileObject> kTextFileFamily{
    ObjectKind::kTextFile, &AppObject::textFileObjects, kTextFileAlreadyExists,
    ExistenceCheck::kThisProcess, {}, false, &family_make::TextFile};
// Workbooks are checked against the shared registry, like windows and trays, and their remove
// is true for any name.
inline constexpr ObjectFamily<XlsObject> kXlsFamily{
    ObjectKind::kXls, &AppObject::xlsObjects, kXlsAlreadyExists, ExistenceCheck::kSharedRegistry,
    {}, true, &family_make::Xls};
inline constexpr ObjectFamily<DownloadTaskObject> kDownloadTaskFamily{
    ObjectKind::kDownloadTask, &AppObject::downloadTaskObjects, nullptr, ExistenceCheck::kThisProcess,
    kDownloadTaskEvents, false, nullptr};
inline constexpr ObjectFamily<UploadTaskObject> kUploadTaskFamily{
    ObjectKind::kUploadTask, &AppObject::uploadTaskObjects, nullptr, ExistenceCheck::kThisProcess,
    kUploadTaskEvents, false, nullptr};

}  // namespace duvo3
