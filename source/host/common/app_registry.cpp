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

// The document's members whose entries are records of their own: the maps of the kinds.
std::vector<std::string> SplitMaps() {
  std::vector<std::string> maps;
  for (const RootMapKind& entry : kRootMapKinds) maps.push_back(entry.map);
  return maps;
}

}  // namespace

AppRegistry::AppRegistry(std::string logicalName, std::string posixName)
    : document_(std::move(logicalName), std::move(posixName), SplitMaps()) {}

void AppRegistry::AddPartsOfLookup(DocumentParts& parts, const std::string& kind,
                                   const std::string& name, const std::string& winName) {
  if (kind == kRegistryKindApp) {
    parts.AddWhole();
  } else if (WindowMapOf(kind)) {
    parts.AddEntry(kWinMap, winName);
  } else if (const char* map = RootMapOf(kind)) {
    parts.AddEntry(map, name);
  }
}

void AppRegistry::AddPartsOf(DocumentParts& parts, const RegistryOperation& operation) {
  const std::string& kind = operation.kind;
  const Json::Value& value = operation.value;
  switch (operation.type) {
    case RegistryOperation::Type::kErase:
      if (kind != kRegistryKindApp) AddPartsOfLookup(parts, kind, operation.name, operation.winName);
      return;
    case RegistryOperation::Type::kStore:
    case RegistryOperation::Type::kBlend:
      break;
  }
  if (kind == kRegistryKindApp) {
    if (!value.isObject()) {
      parts.AddWhole();
      return;
    }
    for (const std::string& member : value.getMemberNames()) parts.AddMember(member);
  } else if (kind == kRegistryKindError) {
    parts.AddMember(kErrorMessageMember);
  } else if (operation.type == RegistryOperation::Type::kBlend && !value.isObject()) {
    AddPartsOfLookup(parts, kind, std::string(), operation.winName);
  } else {
    // As Store and Blend name the record.
    AddPartsOfLookup(parts, kind, WindowMapOf(kind) || RootMapOf(kind) ? value[kNameMember].asString() : std::string(),
                     operation.winName);
  }
}

void AppRegistry::Apply(Json::Value& document, const RegistryOperation& operation) {
  switch (operation.type) {
    case RegistryOperation::Type::kStore:
      Store(document, operation.kind, operation.value, operation.winName);
      break;
    case RegistryOperation::Type::kBlend:
      Blend(document, operation.kind, operation.value, operation.winName, operation.into);
      break;
    case RegistryOperation::Type::kErase:
      Erase(document, operation.kind, operation.name, operation.winName);
      break;
  }
}

const Json::Value& AppRegistry::Find(const Json::Value& document, const std::string& kind,
                                     const std::string& name, const std::string& winName) {
  if (kind == kRegistryKindApp) return document;
  if (const char* map = WindowMapOf(kind)) return document[kWinMap][winName][map][name];
  if (const char* map = RootMapOf(kind)) return document[map][name];
  return Json::Value::nullSingleton();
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
  Json::Value record = Find(document, kind, name, winName);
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
  Json::Value record;
  Visit(kind, name, winName, [&record](const Json::Value& found) { record = found; });
  return record;
}

bool AppRegistry::Visit(const std::string& kind, const std::string& name, const std::string& winName,
                        const std::function<void(const Json::Value& record)>& look) {
  if (!document_.Attach(false)) return false;
  DocumentParts parts;
  AddPartsOfLookup(parts, kind, name, winName);
  return document_.Read(parts, [&](const Json::Value& document) {
    look(Find(document, kind, name, winName));
  });
}

Json::Value AppRegistry::GetAppMembers(const std::vector<std::string>& members) {
  if (!document_.Attach(false)) return Json::Value();
  DocumentParts parts;
  for (const std::string& member : members) parts.AddMember(member);
  Json::Value record;
  if (!document_.Read(parts, [&](const Json::Value& document) { record = document; })) {
    return Json::Value();
  }
  return record;
}

bool AppRegistry::Put(const std::string& kind, const Json::Value& value,
                      const std::string& winName) {
  // Also for an unknown kind, which changes nothing.
  return Change({RegistryOperation::Store(kind, value, winName)});
}

bool AppRegistry::Merge(const std::string& kind, const Json::Value& members,
                        const std::string& winName, MergeInto into) {
  return Change({RegistryOperation::Blend(kind, members, winName, into)});
}

bool AppRegistry::Change(const std::vector<RegistryOperation>& operations) {
  if (!document_.Attach(true)) return false;
  DocumentParts parts;
  try {
    for (const RegistryOperation& operation : operations) AddPartsOf(parts, operation);
  } catch (...) {
    return false;
  }
  return document_.Update(parts, [&](Json::Value& document) {
    for (const RegistryOperation& operation : operations) Apply(document, operation);
    return true;
  });
}

bool AppRegistry::Remove(const std::string& kind, const std::string& name,
                         const std::string& winName) {
  if (!document_.Attach(false)) return false;
  DocumentParts parts;
  const RegistryOperation erase = RegistryOperation::Erase(kind, name, winName);
  AddPartsOf(parts, erase);
  return document_.Update(parts, [&](Json::Value& document) {
    Apply(document, erase);
    return true;
  });
}

}  // namespace duvo3
