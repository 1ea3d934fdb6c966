// The registry of the application's objects, shared by all its processes.
//
// One JSON object: the application record's own members, then "winMap" (window name ->
// window record, each with "pageMap" and "iePageMap"), "trayMap", "customObjMap" and the maps
// of the other kinds. Records are found by kind and name; pages and IE pages also by their
// window's name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/common/shared_document.h"
#include "lib/messaging/object_kind.h"

namespace duvo3 {

inline constexpr const char* kRegistryKindApp = kObjectKindApp;
inline constexpr const char* kRegistryKindWin = kObjectKindWin;
inline constexpr const char* kRegistryKindPage = kObjectKindPage;
inline constexpr const char* kRegistryKindIePage = kObjectKindIePage;
inline constexpr const char* kRegistryKindTray = kObjectKindTray;
inline constexpr const char* kRegistryKindDb = kObjectKindDb;
inline constexpr const char* kRegistryKindDt = kObjectKindDownloadTask;
inline constexpr const char* kRegistryKindUt = kObjectKindUploadTask;
inline constexpr const char* kRegistryKindTextFile = kObjectKindTextFile;
inline constexpr const char* kRegistryKindReg = kObjectKindReg;
inline constexpr const char* kRegistryKindXls = kObjectKindXls;
inline constexpr const char* kRegistryKindCustomObj = "customObj";
inline constexpr const char* kRegistryKindError = "error";  // put only

// Whether a merge into a record that is not there makes it or changes nothing.
enum class MergeInto { kAnyRecord, kExistingRecord };

// One of the operations below (Store, Blend or Erase) for a change of several at once.
struct RegistryOperation {
  enum class Type { kStore, kBlend, kErase };
  static RegistryOperation Store(std::string kind, Json::Value value, std::string winName) {
    return {Type::kStore, std::move(kind), std::move(value), {}, std::move(winName)};
  }
  static RegistryOperation Blend(std::string kind, Json::Value members, std::string winName,
                                 MergeInto into) {
    return {Type::kBlend, std::move(kind), std::move(members), {}, std::move(winName), into};
  }
  static RegistryOperation Erase(std::string kind, std::string name, std::string winName) {
    return {Type::kErase, std::move(kind), {}, std::move(name), std::move(winName)};
  }

  Type type;
  std::string kind;
  Json::Value value;  // the record stored, or the members blended
  std::string name;   // the record erased
  std::string winName;
  MergeInto into = MergeInto::kAnyRecord;
};

class AppRegistry {
 public:
  AppRegistry(std::string logicalName, std::string posixName);

  // A copy of the record, or null (no store, no record, unknown kind, lock not had).
  Json::Value Get(const std::string& kind, const std::string& name, const std::string& winName);
  // Shows `look` the record (null when there is none) where it lies, under the lock, without
  // a copy: for a reader that wants one member, or only whether the record exists. False,
  // without a look, as Get gives null for no store or the lock not had.
  bool Visit(const std::string& kind, const std::string& name, const std::string& winName,
             const std::function<void(const Json::Value& record)>& look);
  // The application record with only the named members (those it has): what Get("app")
  // gives, without reading or copying the rest of the document. Null as for Get.
  Json::Value GetAppMembers(const std::vector<std::string>& members);
  // Stores `value` under its own "name"; creates the store when missing. The "app" record's
  // members are merged into the document (other instances' values and records stay).
  bool Put(const std::string& kind, const Json::Value& value, const std::string& winName);
  bool Remove(const std::string& kind, const std::string& name, const std::string& winName);
  // Sets the members of `members` in the record named by its "name" and leaves the record's
  // other members as they are (a window's pageMap and iePageMap above all), in one update.
  // Without a record, `into` says whether one is made of the members or nothing changes; a
  // record that is no object, and the kinds whose value is no record ("app", "customObj",
  // "error"), are stored as Put stores them.
  bool Merge(const std::string& kind, const Json::Value& members, const std::string& winName,
             MergeInto into);

  // Any number of the operations below on the shared document in one update: the other
  // processes see all of them or none. Creates the store when missing.
  bool Change(const std::vector<RegistryOperation>& operations);

  SharedDocument& document() { return document_; }

  // The same operations on a private document; they throw on a member access that the
  // document's shape does not allow.
  // The record inside `document` (a null value when it has none).
  static const Json::Value& Find(const Json::Value& document, const std::string& kind,
                                 const std::string& name, const std::string& winName);
  static void Store(Json::Value& document, const std::string& kind, const Json::Value& value,
                    const std::string& winName);
  static void Blend(Json::Value& document, const std::string& kind, const Json::Value& members,
                    const std::string& winName, MergeInto into);
  static void Erase(Json::Value& document, const std::string& kind, const std::string& name,
                    const std::string& winName);
  static void Apply(Json::Value& document, const RegistryOperation& operation);

  // The parts of the document each operation reads or changes; throws where the operation
  // itself would (a record whose "name" is no text).
  static void AddPartsOfLookup(DocumentParts& parts, const std::string& kind,
                               const std::string& name, const std::string& winName);
  static void AddPartsOf(DocumentParts& parts, const RegistryOperation& operation);

 private:
  SharedDocument document_;
};

}  // namespace duvo3
