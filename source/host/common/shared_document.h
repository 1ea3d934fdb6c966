// One JSON document shared by all processes of the application, kept in a named shared-memory
// segment member by member.
//
// Each member of the root object is a record of its own, and so is each entry of the members
// named as split (the registry's maps of windows, trays, shared values, ...), so a write costs
// the size of what it changes and a reader parses again only the records it reads that another
// process changed since. A root that is no object is kept as one text, as is the empty
// document (null).
//
// Every access names the parts of the document it reads or changes (DocumentParts); the
// document it is handed holds those parts as the whole document has them, and nothing else.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "platform/shm/shared_records.h"

namespace duvo3 {

// Room for the document's text and its NUL.
inline constexpr std::size_t kSharedDocumentBytes = 1048576;
// Longest wait for another process's access to end.
inline constexpr std::chrono::milliseconds kSharedDocumentLockTimeout{3000};

// The parts of the document one access reads or changes.
class DocumentParts {
 public:
  // The whole document.
  void AddWhole() { whole_ = true; }
  // A member of the root with everything it holds.
  void AddMember(const std::string& member) { members_.insert(member); }
  // One entry of a member of the root (for a member that is not split: the whole member).
  void AddEntry(const std::string& member, const std::string& name) {
    entries_[member].insert(name);
  }

  bool whole() const { return whole_; }
  const std::set<std::string>& members() const { return members_; }
  const std::map<std::string, std::set<std::string>>& entries() const { return entries_; }

 private:
  bool whole_ = false;
  std::set<std::string> members_;
  std::map<std::string, std::set<std::string>> entries_;
};

class SharedDocument {
 public:
  // `logicalName` is the name the rest of the host speaks of ("shareMemory_" + id).
  // `splitMembers`: the members of the root whose entries are kept one by one.
  SharedDocument(std::string logicalName, std::string posixName,
                 std::vector<std::string> splitMembers = {});

  // Maps the segment unless it is mapped already; `create` makes it when missing.
  bool Attach(bool create);
  void Detach();
  bool attached() const { return records_ != nullptr; }

  // All need an attached document. They fail (false) when the lock is not had within the
  // time-out: going on unguarded would let two writers lose each other's changes.
  // `reader` sees the parts of the document; the empty document reads as null.
  bool Read(const DocumentParts& parts, const std::function<void(const Json::Value&)>& reader);
  // `change` edits the parts and returns whether to write them back; it must not touch other
  // parts. The write is refused, and the shared document stays as it was, when the whole
  // document's text and its NUL would not fit, or when the reader would not give a changed
  // part back from its text (a number it cannot read, such as an infinity, or nesting past
  // its depth limit in the whole document). An exception from `change` fails the update
  // without writing.
  bool Update(const DocumentParts& parts, const std::function<bool(Json::Value&)>& change);

  const std::string& logicalName() const { return logicalName_; }
  const std::string& posixName() const { return posixName_; }

 private:
  struct Cached {
    std::uint64_t version = 0;
    Json::Value value;
  };
  struct Loaded;
  using Changes = std::vector<SharedRecords::Change>;

  // Under the lock.
  Json::Value& Parsed(const SharedRecords::Record& record);
  Json::Value MemberValue(std::size_t index);
  const Json::Value& Whole();
  // The parts asked for; `lend` moves the parsed values in, for GiveBack to return.
  Loaded Load(const DocumentParts& parts, bool lend);
  void GiveBack(Loaded& loaded);
  bool ChangesOfWhole(const Json::Value& document, Changes& changes, std::size_t& length,
                      std::uint64_t& sum);
  void ChangesOfParts(const DocumentParts& parts, const Json::Value& document, Changes& changes);
  std::size_t LengthAfter(const Changes& changes, std::uint64_t& sum);
  bool Commit(Changes changes, std::uint64_t tag, std::size_t length);
  int SplitIndex(const std::string& member) const;
  void Prune();

  std::string logicalName_;
  std::string posixName_;
  std::vector<std::string> splitMembers_;
  std::unique_ptr<SharedRecords> records_;
  // What this process parsed of each record, by key.
  std::map<std::pair<std::uint32_t, std::string>, Cached> cache_;
  // The whole document as of generation wholeGeneration_.
  Json::Value whole_;
  std::uint64_t wholeGeneration_ = 0;
  bool wholeValid_ = false;
};

}  // namespace duvo3
