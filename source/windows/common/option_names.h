// What the window and page option parsers share: the name pass that lowers capitalised member
// names and flattens sub-records, and the tables of fields that are read from the option object
// and written back into it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "lib/base/json_members.h"

namespace duvo3 {

// One member of a sub-record that becomes a top-level member: target := the sub-record's
// `source` member converted like `fallback` (an int or a bool), or `fallback` when it is
// missing, null or of a kind the conversion rejects.
struct FlattenedMember {
  const char* target;
  const char* source;
  Json::Value fallback;
};

// A sub-record ("constraints", "anchors"...) that the name pass replaces by its members.
struct SubRecord {
  const char* member;
  std::vector<FlattenedMember> members;
};

// The name pass. Lists the member names once (byte order) and for each in turn: a name whose
// first character is "A".."Z" is moved to the name with that letter lowered, replacing a member
// of that name; then every sub-record present as a non-null object is flattened and removed. A
// sub-record of another kind is left as it stands and flattens nothing.
void NormaliseOptionNames(Json::Value& json, const std::vector<SubRecord>& subRecords);

// One option: its key, the record's member, the default for a missing key (left out: zero,
// false or empty), and whether the object keeps its member as it stands instead of receiving
// the effective value.
template <typename Record, typename T>
struct OptionField {
  OptionField(const char* key, T Record::*member, T fallback = T{}, bool keptAsIs = false)
      : key(key), member(member), fallback(std::move(fallback)), keptAsIs(keptAsIs) {}

  const char* key;
  T Record::*member;
  T fallback;
  bool keptAsIs;
};

template <typename Record>
struct OptionTable {
  std::vector<OptionField<Record, std::string>> texts;
  std::vector<OptionField<Record, int>> ints;
  std::vector<OptionField<Record, double>> reals;
  std::vector<OptionField<Record, bool>> flags;
};

namespace option_detail {

// The member getters, chosen by the field's type; a parser never fails, so a member of a
// rejected kind takes the default.
inline void Read(const Json::Value& json, const char* key, const std::string& fallback,
                 std::string& out) {
  out = JsonGetString(json, key, fallback, OnRejected::kFallback);
}
inline void Read(const Json::Value& json, const char* key, int fallback, int& out) {
  out = JsonGetInt(json, key, fallback, OnRejected::kFallback);
}
inline void Read(const Json::Value& json, const char* key, double fallback, double& out) {
  out = JsonGetDouble(json, key, fallback, OnRejected::kFallback);
}
inline void Read(const Json::Value& json, const char* key, bool fallback, bool& out) {
  out = JsonGetBool(json, key, fallback, OnRejected::kFallback);
}

template <typename Record, typename T>
void ReadFields(const Json::Value& json, const std::vector<OptionField<Record, T>>& fields,
                Record& record) {
  for (const auto& field : fields) Read(json, field.key, field.fallback, record.*field.member);
}

template <typename Record, typename T>
void WriteFields(const std::vector<OptionField<Record, T>>& fields, const Record& record,
                 Json::Value& json) {
  for (const auto& field : fields) {
    if (!field.keptAsIs) json[field.key] = Json::Value(record.*field.member);
  }
}

}  // namespace option_detail

// Reads every field of the table into the record (defaults for missing, null and rejected
// members).
template <typename Record>
void ReadOptions(const Json::Value& json, const OptionTable<Record>& table, Record& record) {
  option_detail::ReadFields(json, table.texts, record);
  option_detail::ReadFields(json, table.ints, record);
  option_detail::ReadFields(json, table.reals, record);
  option_detail::ReadFields(json, table.flags, record);
}

// Writes the effective value of every field not kept as is into the object: texts as texts, ints
// as ints, reals as reals (2 stays the real 2.0), flags as bools.
template <typename Record>
void WriteOptions(const OptionTable<Record>& table, const Record& record, Json::Value& json) {
  option_detail::WriteFields(table.texts, record, json);
  option_detail::WriteFields(table.ints, record, json);
  option_detail::WriteFields(table.reals, record, json);
  option_detail::WriteFields(table.flags, record, json);
}

// A parser's object is an option object afterwards: null and values of other kinds (which
// hold no options) become an empty object, so the write-back never fails.
void MakeOptionObject(Json::Value& json);

}  // namespace duvo3
