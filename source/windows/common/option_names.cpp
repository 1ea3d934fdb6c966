/*
 * Rewrites an option object in place before a parser reads it: member names are lowered one at a
 * time, and after each name the listed sub-records are flattened into top-level members and
 * removed.
 */
#include "windows/common/option_names.h"

namespace duvo3 {
namespace {

Json::Value FlattenedValue(const Json::Value& subRecord, const FlattenedMember& member) {
  if (member.fallback.isBool()) {
    return JsonGetBool(subRecord, member.source, member.fallback.asBool(), OnRejected::kFallback);
  }
  return JsonGetInt(subRecord, member.source, member.fallback.asInt(), OnRejected::kFallback);
}

void FlattenSubRecords(Json::Value& json, const std::vector<SubRecord>& subRecords) {
  for (const SubRecord& sub : subRecords) {
    // Read through a const reference so a missing sub-record is not created as null, and copied
    // because the writes below change the object.
    const Json::Value subRecord = static_cast<const Json::Value&>(json)[sub.member];
    if (!subRecord.isObject()) continue;
    for (const FlattenedMember& member : sub.members) {
      json[member.target] = FlattenedValue(subRecord, member);
    }
    json.removeMember(sub.member);
  }
}

}  // namespace

void MakeOptionObject(Json::Value& json) {
  if (!json.isObject()) json = Json::Value(Json::objectValue);
}

void NormaliseOptionNames(Json::Value& json, const std::vector<SubRecord>& subRecords) {
  if (!json.isObject()) return;
  for (const std::string& name : json.getMemberNames()) {
    if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') {
      Json::Value moved;
      if (json.removeMember(name, &moved)) {
        std::string lowered = name;
        // Only the first character changes: "MaxWidth" becomes "maxWidth".
        lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
        json[lowered] = std::move(moved);
      }
    }
    FlattenSubRecords(json, subRecords);
  }
}

}  // namespace duvo3
