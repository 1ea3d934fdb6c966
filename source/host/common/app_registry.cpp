#include "host/common/app_registry.h"

#include <cstring>

namespace duvo3 {

namespace {

constexpr const char* kWinMap = "winMap";
constexpr const char* kNameMember = "name";
constexpr const char* kDataMember = "data";
constexpr const char* kErrorMessageMember = "errorMessage";

// The kinds kept in a map of their own at the document's root.
struct RootMapKind {
  const char* kind;
  const char* map;
};
constexpr RootMapKind kRootMapKinds[] = {
    {kRegistryKindWin, kWinMap},
    {kRegistryKindTray, "trayMap"},
    {kRegistryKindDb, "dbMap"},
    {kRegistryKindDt, "dtMap"},
    {kRegistryKindUt, "utMap"},
    {kRegistryKindTextFile, "textfileMap"},
    {kRegistryKindReg, "regMap"},
    {kRegistryKindXls, "xlsMap"},
    {kRegistryKindCustomObj, "customObjMap"},
};

const char* RootMapOf(const std::string& kind) {
  for (const RootMapKind& entry : kRootMapKinds) {
    if (kind == entry.kind) return entry.map;
  }
  return nullptr;
}

// The map inside a window record that holds pages or IE pages.
const char* WindowMapOf(const std::string& kind) {
  if (kind == kRegistryKindPage) return "pageMap";
  if (kind == kRegistryKindIePage) return "iePageMap";
  return nullptr;
}

}  // namespace

Json::Value AppRegistry::Lookup(const Json::Value& document, const std::string& kind,
                                const std::string& name, const std::string& winName) {
  if (kind == kRegistryKindApp) return document;
  if (const char* map = WindowMapOf(kind)) return document[kWinMap][winName][map][name];
  if (const char* map = RootMapOf(kind)) return document[map][name];
  return Json::Value();
}

void AppRegistry::Store(Json::Value& document, const std::string& kind, const Json::Value& value,
                        const std::string& winName) {
  auto name = [&value] { return value[kNameMember].asString(); };
  if (kind == kRegistryKindApp) {
    // Member by member: another instance of the application may run on the same document,
    // and its values and records must outlive this instance's record.
    // A value that is no object has no members to merge and stands for the whole document.
    if (!value.isObject()) {
      document = value;
      return;
    }
    if (!document.isObject()) document = Json::Value(Json::objectValue);
    for (const std::string& member : value.getMemberNames()) document[member] = value[member];
  } else if (kind == kRegistryKindCustomObj) {
    document["customObjMap"][name()] = value[kDataMember];
  } else if (kind == kRegistryKindError) {
    document[kErrorMessageMember] = value[kErrorMessageMember];
  } else if (const char* map = WindowMapOf(kind)) {
    document[kWinMap][winName][map][name()] = value;
  } else if (const char* map = RootMapOf(kind)) {
    document[map][name()] = value;
  }
}

void AppRegistry::Blend(Json::Value& document, const std::string& kind, const Json::Value& members,
                        const std::string& winName, MergeInto into) {
  const std::string name = members.isObject() ? members[kNameMember].asString() : std::string();
  Json::Value record = Lookup(document, kind, name, winName);
  if (record.isNull() && into == MergeInto::kExistingRecord) return;
  const bool recordKind = WindowMapOf(kind) != nullptr ||
                          (RootMapOf(kind) != nullptr && kind != kRegistryKindCustomObj);
  if (!recordKind || !members.isObject() || !record.isObject()) {
    Store(document, kind, members, winName);
    return;
  }
  for (const std::string& member : members.getMemberNames()) record[member] = members[member];
  Store(document, kind, record, winName);
}

void AppRegistry::Erase(Json::Value& document, const std::string& kind, const std::string& name,
                        const std::string& winName) {
  // Indexing creates the path on the way (a missing map becomes null, a missing window an
  // object with a null page map): the document other processes read shows the same shape.
  if (const char* map = WindowMapOf(kind)) {
    document[kWinMap][winName][map].removeMember(name);
  } else if (const char* map = RootMapOf(kind)) {
    document[map].removeMember(name);
  }
}

Json::Value AppRegistry::Get(const std::string& kind, const std::string& name,
                             const std::string& winName) {
  if (!document_.Attach(false)) return Json::Value();
  Json::Value record;
  if (!document_.Read([&](const Json::Value& document) {
        record = Lookup(document, kind, name, winName);
      })) {
    return Json::Value();
  }
  return record;
}

bool AppRegistry::Put(const std::string& kind, const Json::Value& value,
                      const std::string& winName) {
  if (!document_.Attach(true)) return false;
  return document_.Update([&](Json::Value& document) {
    Store(document, kind, value, winName);
    return true;  // also for an unknown kind: the text is written back unchanged
  });
}

bool AppRegistry::Merge(const std::string& kind, const Json::Value& members,
                        const std::string& winName, MergeInto into) {
  if (!document_.Attach(true)) return false;
  return document_.Update([&](Json::Value& document) {
    Blend(document, kind, members, winName, into);
    return true;
  });
}

bool AppRegistry::Change(const std::function<void(Json::Value& document)>& change) {
  if (!document_.Attach(true)) return false;
  return document_.Update([&](Json::Value& document) {
    change(document);
    return true;
  });
}

bool AppRegistry::Remove(const std::string& kind, const std::string& name,
                         const std::string& winName) {
  if (!document_.Attach(false)) return false;
  return document_.Update([&](Json::Value& document) {
    Erase(document, kind, name, winName);
    return true;
  });
}

}  // namespace duvo3
