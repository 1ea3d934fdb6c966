/*
 * Keeps one JSON document in a shared record store that several processes read and change under
 * the segment's lock. An object document is a root marker record plus one record per member
 * holding its compact JSON text. A member named in splitMembers_ that holds an object is stored
 * with an empty text instead, and each of its entries becomes a record in a group of its own, so
 * callers can load and rewrite single entries. Each process caches parsed records by record
 * version and the assembled whole by the store's generation. Attach must succeed before Read or
 * Update. Update loads the asked parts and lets the callback change them, then turns the result
 * into record changes, checks the total compact length and commits with the running length sum as
 * the store's tag.
 */
#include "host/common/shared_document.h"

#include <optional>
#include <stdexcept>

#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Record groups: the root's kind, the root's members, then the entries of each split member.
constexpr std::uint32_t kRootGroup = 0;
// Split member i keeps its entries in group kFirstEntryGroup + i, so with two split members groups
// 2 and 3 hold entries.
constexpr std::uint32_t kMemberGroup = 1;
constexpr std::uint32_t kFirstEntryGroup = 2;
// The root record: an object whose members are records, or one text for any other document.
constexpr const char* kObjectRoot = "object";
// The object root's record text is empty, and the members live in kMemberGroup.
constexpr const char* kTextRoot = "text";
// The reader's nesting limit for the whole document.
constexpr int kDepthLimit = 1000;

// How deep a record's value sits in the whole document: the root's member values one level
// down, the entries of split members two.
int LevelOf(std::uint32_t group) { return group == kMemberGroup ? 1 : 2; }

// Reads the text of a record at `level`; throws when it nests past what the whole document
// may hold.
Json::Value ReadValue(std::string_view text, int level) {
  // One reader per thread and nesting level, since the stack limit differs by level. The levels
  // passed come from LevelOf, 1 or 2.
  thread_local std::unique_ptr<Json::CharReader> readers[3];
  std::unique_ptr<Json::CharReader>& reader = readers[level];
  if (!reader) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // A member value may nest 999 levels and an entry 998, so counted from the document's root no
    // record passes kDepthLimit.
    builder["stackLimit"] = kDepthLimit - level;
    reader.reset(builder.newCharReader());
  }
  Json::Value value;
  std::string errors;
  reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  return value;
}

// The value of a record's text when the text is the whole of it: written again, it gives
// the same text.
std::optional<Json::Value> ReadBack(const std::string& text, int level) {
  try {
    Json::Value back = ReadValue(text, level);
    // A text that reads but writes back differently is refused. Every stored text is therefore
    // exactly CompactJson of its value, which keeps the length sums built from text sizes exact.
    if (CompactJson(back) == text) return back;
  } catch (...) {
    // Nesting past the reader's limit.
  }
  return std::nullopt;
}

// The document every process reads from a root text; the empty text reads as null.
Json::Value ReadDocument(const std::string& text) {
  return text.empty() ? Json::Value() : ParseJsonText(text);
}

std::optional<Json::Value> ReadBackDocument(const std::string& text) {
  try {
    Json::Value back = ReadDocument(text);
    // The same round-trip test for a non-object document's root text, using JsonToText, the writer
    // ChangesOfWhole uses for it.
    if (JsonToText(back) == text) return back;
  } catch (...) {
  }
  return std::nullopt;
}

// What a record adds to the whole document's text, its comma aside: the quoted name, the
// colon and the value (an empty object for a split member's own record).
std::size_t Contribution(std::uint32_t group, std::string_view name, std::size_t textLength) {
  // The root record adds nothing here; callers count the document's two braces once, as the 2 in
  // their length.
  if (group == kRootGroup) return 0;
  const std::size_t quoted = CompactJson(Json::Value(std::string(name))).size();
  // For member "a" with text 1: quoted name 3, colon 1, value 1, giving 5, and {"a":1} is then 2 +
  // 5 = 7 characters. A split member's own record counts 2 for its braces, and its entries add
  // their own parts.
  return quoted + 1 + (group == kMemberGroup && textLength == 0 ? 2 : textLength);
}

// The caller sees only that the operation failed; the log says why.
void LogDocumentFailure(const std::string& name, const char* what) {
  // Called only from catch handlers, where CurrentExceptionText can describe the exception being
  // handled.
  WriteHostLog("the shared document " + name + " could not be " + what + ": " + CurrentExceptionText(), true);
}

}  // namespace

// What Load hands to Read or Update: the document made from the asked parts, and for Read the
// cache values swapped into it that must be swapped back.
struct SharedDocument::Loaded {
  Json::Value document;
  // Whether `document` is the whole document (no root object, or all of it asked for).
  bool complete = false;
  // Values lent from the cache rather than copied, by member and entry ("" for a member's
  // own value); given back by GiveBack.
  struct Lent {
    // Points into cache_, so it is valid only while that entry is not erased. This is why pruning
    // waits until GiveBack has returned every lent value.
    Json::Value* cached;
    std::string member;
    std::optional<std::string> entry;
  };
  std::vector<Lent> lent;
};

// The order of splitMembers_ fixes each split member's entry group.
SharedDocument::SharedDocument(std::string logicalName, std::string posixName,
                               std::vector<std::string> splitMembers)
    : logicalName_(std::move(logicalName)),
      posixName_(std::move(posixName)),
      splitMembers_(std::move(splitMembers)) {}

bool SharedDocument::Attach(bool create) {
  // A second Attach keeps the first mapping. A failed open leaves records_ null, so a later call
  // tries again.
  if (records_) return true;
  records_ = SharedRecords::Open(posixName_, kSharedDocumentBytes,
                                 create ? SharedSegment::OpenMode::kOpenOrCreate
                                        : SharedSegment::OpenMode::kOpenExisting);
  // Parsed values from any earlier store are dropped rather than compared against the new store's
  // versions.
  cache_.clear();
  wholeValid_ = false;
  return records_ != nullptr;
}

void SharedDocument::Detach() {
  records_.reset();
  cache_.clear();
  // Resetting whole_ frees the assembled copy as well as marking it invalid.
  whole_ = Json::Value();
  wholeValid_ = false;
}

// Returns the member's position in splitMembers_, or -1 for a member that is never split.
int SharedDocument::SplitIndex(const std::string& member) const {
  for (std::size_t i = 0; i < splitMembers_.size(); ++i) {
    if (splitMembers_[i] == member) return static_cast<int>(i);
  }
  return -1;
}

Json::Value& SharedDocument::Parsed(const SharedRecords::Record& record) {
  // Keyed by group and name, so an entry named like a member gets its own slot.
  Cached& cached = cache_[{record.group, std::string(record.name)}];
  // A record of version 0 is parsed on every call. The version is cleared before parsing, so that
  // if parsing throws the slot does not keep an old value under the new version.
  if (cached.version != record.version || record.version == 0) {
    cached.version = 0;
    cached.value = record.group == kRootGroup ? ReadDocument(std::string(record.text))
                                              : ReadValue(record.text, LevelOf(record.group));
    cached.version = record.version;
  }
  return cached.value;
}

Json::Value SharedDocument::MemberValue(std::size_t index) {
  const SharedRecords::Record record = records_->At(index);
  // Only an empty text on a member listed in splitMembers_ marks a split member; any other member
  // is one parsed record.
  const int split = record.text.empty() ? SplitIndex(std::string(record.name)) : -1;
  if (split < 0) return Parsed(record);
  Json::Value object(Json::objectValue);
  // The entries are copied into a fresh object, so changes to the result never reach the cache.
  const auto [first, last] = records_->GroupRange(kFirstEntryGroup + split);
  for (std::size_t i = first; i < last; ++i) {
    const SharedRecords::Record entry = records_->At(i);
    object[std::string(entry.name)] = Parsed(entry);
  }
  return object;
}

const Json::Value& SharedDocument::Whole() {
  // whole_ is reused while the store's generation equals the one it was built at.
  const std::uint64_t generation = records_->Generation();
  if (wholeValid_ && wholeGeneration_ == generation) return whole_;
  // Cleared first, so that a throw during the rebuild leaves no stale whole marked valid.
  wholeValid_ = false;
  Json::Value document;
  // With neither root record the document stays null.
  if (records_->Find(kRootGroup, kObjectRoot)) {
    document = Json::Value(Json::objectValue);
    const auto [first, last] = records_->GroupRange(kMemberGroup);
    for (std::size_t i = first; i < last; ++i) {
      document[std::string(records_->At(i).name)] = MemberValue(i);
    }
  } else if (std::optional<std::size_t> text = records_->Find(kRootGroup, kTextRoot)) {
    document = Parsed(records_->At(*text));
  }
  whole_ = std::move(document);
  wholeGeneration_ = generation;
  wholeValid_ = true;
  // Pruning runs after each rebuild, while no value is lent.
  Prune();
  return whole_;
}

void SharedDocument::Prune() {
  // Records other processes removed stay in the cache until it outgrows the store.
  if (cache_.size() <= 2 * records_->Count() + 64) return;
  // With 10 records, for example, pruning starts only once the cache holds more than 84 values. It
  // then erases every slot whose record is gone or has a different version.
  for (auto it = cache_.begin(); it != cache_.end();) {
    std::optional<std::size_t> index = records_->Find(it->first.first, it->first.second);
    if (!index || records_->At(*index).version != it->second.version) {
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

SharedDocument::Loaded SharedDocument::Load(const DocumentParts& parts, bool lend) {
  Loaded loaded;
  // Without an object root the document cannot be split into parts. The whole root text is loaded
  // and marked complete, whatever parts were asked for, so Update rewrites it as a whole.
  if (!records_->Find(kRootGroup, kObjectRoot)) {
    if (std::optional<std::size_t> text = records_->Find(kRootGroup, kTextRoot)) {
      loaded.document = Parsed(records_->At(*text));
    }
    loaded.complete = true;
    return loaded;
  }
  if (parts.whole()) {
    // This copies the cached whole, so the caller's changes leave whole_ untouched.
    loaded.document = Whole();
    loaded.complete = true;
    return loaded;
  }
  loaded.document = Json::Value(Json::objectValue);
  // Members asked for in full are copied in, and members the store lacks are left out of the
  // result.
  for (const std::string& member : parts.members()) {
    if (std::optional<std::size_t> index = records_->Find(kMemberGroup, member)) {
      loaded.document[member] = MemberValue(*index);
    }
  }
  try {
    for (const auto& [member, names] : parts.entries()) {
      // A member also asked for in full already holds all its entries.
      if (parts.members().count(member) != 0) continue;
      std::optional<std::size_t> index = records_->Find(kMemberGroup, member);
      if (!index) continue;
      const SharedRecords::Record record = records_->At(*index);
      const int split = record.text.empty() ? SplitIndex(member) : -1;
      // A member not stored split is loaded whole, even though only some of its entries were
      // named.
      if (split < 0) {
        Json::Value& value = Parsed(record);
        if (lend) {
          // Lending swaps the cached value into the result without copying. The cache slot holds
          // null until GiveBack swaps it back.
          loaded.document[member].swap(value);
          loaded.lent.push_back({&value, member, std::nullopt});
        } else {
          loaded.document[member] = value;
        }
        continue;
      }
      // Only named entries that exist are placed in the object; a missing one is simply absent.
      Json::Value& object = loaded.document[member] = Json::Value(Json::objectValue);
      for (const std::string& name : names) {
        if (std::optional<std::size_t> entry = records_->Find(kFirstEntryGroup + split, name)) {
          Json::Value& value = Parsed(records_->At(*entry));
          if (lend) {
            object[name].swap(value);
            loaded.lent.push_back({&value, member, name});
          } else {
            object[name] = value;
          }
        }
      }
    }
  } catch (...) {
    // What was lent so far goes back to the cache before the failure is reported.
    GiveBack(loaded);
    throw;
  }
  // When lending, pruning waits for GiveBack, since it could erase the slots the lent pointers
  // refer to.
  if (!lend) Prune();
  return loaded;
}

void SharedDocument::GiveBack(Loaded& loaded) {
  for (Loaded::Lent& lent : loaded.lent) {
    // Swapping a second time restores each cache slot exactly, since the reader got only a const
    // view.
    Json::Value& member = loaded.document[lent.member];
    (lent.entry ? member[*lent.entry] : member).swap(*lent.cached);
  }
  loaded.lent.clear();
  Prune();
}

bool SharedDocument::Read(const DocumentParts& parts,
                          const std::function<void(const Json::Value&)>& reader) {
  if (!records_) return false;
  // Every access runs under the segment's lock. If the lock is not had within
  // kSharedDocumentLockTimeout, the read fails without calling the reader.
  SegmentLock lock(records_->segment(), kSharedDocumentLockTimeout);
  if (!lock.held()) return false;
  try {
    if (parts.whole()) {
      // The reader sees whole_ by reference, with no copy.
      reader(Whole());
      return true;
    }
    // A reader only looks: the parsed values are lent to it, not copied.
    Loaded loaded = Load(parts, true);
    try {
      reader(loaded.document);
    } catch (...) {
      // The lent values must go back before rethrowing. Otherwise their slots would keep null
      // under current versions, and later reads would see null.
      GiveBack(loaded);
      throw;
    }
    GiveBack(loaded);
    return true;
  } catch (...) {
    // Failures of the store, of parsing and of the reader itself all end here: each is logged and
    // reported as false.
    LogDocumentFailure(logicalName_, "read");
    return false;
  }
}

bool SharedDocument::ChangesOfWhole(const Json::Value& document, Changes& changes,
                                    std::size_t& length, std::uint64_t& sum) {
  // The records the document is made of, then the difference to those stored.
  std::map<std::pair<std::uint32_t, std::string>, std::string> wanted;
  // An object document becomes the root marker plus, per member, either its text or an empty
  // member record with one record per entry. The length counts the two braces, every record's
  // contribution and the commas between members and between each split member's entries.
  if (document.isObject()) {
    wanted[{kRootGroup, kObjectRoot}] = std::string();
    sum = 0;
    std::size_t commas = 0;
    std::size_t members = 0;
    for (const std::string& member : document.getMemberNames()) {
      const Json::Value& value = document[member];
      const int split = SplitIndex(member);
      ++members;
      // A split-listed member that holds no object is stored as plain text.
      if (split >= 0 && value.isObject()) {
        wanted[{kMemberGroup, member}] = std::string();
        sum += Contribution(kMemberGroup, member, 0);
        std::size_t entries = 0;
        for (const std::string& name : value.getMemberNames()) {
          const std::uint32_t group = kFirstEntryGroup + split;
          std::string text = CompactJson(value[name]);
          sum += Contribution(group, name, text.size());
          wanted[{group, name}] = std::move(text);
          ++entries;
        }
        if (entries > 1) commas += entries - 1;
      } else {
        std::string text = CompactJson(value);
        sum += Contribution(kMemberGroup, member, text.size());
        wanted[{kMemberGroup, member}] = std::move(text);
      }
    }
    if (members > 1) commas += members - 1;
    length = 2 + sum + commas;
  } else {
    std::string text = JsonToText(document);
    // A non-object document whose text would not read back the same is refused; Update returns
    // false and nothing is written.
    if (!ReadBackDocument(text)) return false;
    length = text.size();
    sum = 0;
    // An empty root text is stored as no record at all, which reads back as null.
    if (!text.empty()) wanted[{kRootGroup, kTextRoot}] = std::move(text);
  }
  // Stored records not wanted become removals, and stored records whose text already matches are
  // dropped from wanted. What remains in wanted is written.
  for (std::size_t i = 0, count = records_->Count(); i < count; ++i) {
    const SharedRecords::Record record = records_->At(i);
    auto it = wanted.find({record.group, std::string(record.name)});
    if (it == wanted.end()) {
      changes.push_back({record.group, std::string(record.name), std::nullopt});
    } else if (it->second == record.text) {
      wanted.erase(it);
    }
  }
  for (auto& [key, text] : wanted) changes.push_back({key.first, key.second, std::move(text)});
  return true;
}

void SharedDocument::ChangesOfParts(const DocumentParts& parts, const Json::Value& document,
                                    Changes& changes) {
  // Parts can only be changed inside an object; Update catches this, logs it and returns false.
  if (!document.isObject()) throw std::logic_error("a change made the document no object");
  auto removeEntries = [&](int split) {
    const auto [first, last] = records_->GroupRange(kFirstEntryGroup + split);
    for (std::size_t i = first; i < last; ++i) {
      changes.push_back({kFirstEntryGroup + static_cast<std::uint32_t>(split),
                         std::string(records_->At(i).name), std::nullopt});
    }
  };
  auto storedText = [&](std::uint32_t group, const std::string& name) -> std::optional<std::string_view> {
    if (std::optional<std::size_t> index = records_->Find(group, name)) return records_->At(*index).text;
    return std::nullopt;
  };
  auto put = [&](std::uint32_t group, const std::string& name, std::string text) {
    // A record whose text would not change produces no change, so its version is kept.
    if (storedText(group, name) != std::optional<std::string_view>(text)) {
      changes.push_back({group, name, std::move(text)});
    }
  };

  // Members named only through their entries are handled like members named in full, except for
  // the entry checks further down.
  std::set<std::string> touched = parts.members();
  for (const auto& entry : parts.entries()) touched.insert(entry.first);
  for (const std::string& member : touched) {
    const int split = SplitIndex(member);
    const std::optional<std::string_view> stored = storedText(kMemberGroup, member);
    // wasSplit is the form the store holds now, and split is whether the member may be split; the
    // branches below move between the two forms.
    const bool wasSplit = split >= 0 && stored && stored->empty();
    const Json::Value* now = document.find(member.data(), member.data() + member.size());
    if (!now) {
      // A member the change deleted loses its record and, if it was split, all its entry records.
      if (stored) changes.push_back({kMemberGroup, member, std::nullopt});
      if (wasSplit) removeEntries(split);
      continue;
    }
    if (split < 0 || !now->isObject()) {
      // Old entry records are removed before the member is stored as one text.
      if (wasSplit) removeEntries(split);
      put(kMemberGroup, member, CompactJson(*now));
      continue;
    }
    const std::uint32_t group = kFirstEntryGroup + split;
    if (!wasSplit) {
      // Its entries become records of their own; none were before.
      changes.push_back({kMemberGroup, member, std::string()});
      for (const std::string& name : now->getMemberNames()) {
        changes.push_back({group, name, CompactJson((*now)[name])});
      }
      continue;
    }
    // The member was loaded in full, so any stored entry missing from the new value was deleted by
    // the change.
    if (parts.members().count(member) != 0) {
      const auto [first, last] = records_->GroupRange(group);
      for (std::size_t i = first; i < last; ++i) {
        const std::string name(records_->At(i).name);
        if (!now->isMember(name)) changes.push_back({group, name, std::nullopt});
      }
      for (const std::string& name : now->getMemberNames()) put(group, name, CompactJson((*now)[name]));
      continue;
    }
    // Only the named entries were loaded, and the change may not add others. With entries {"x"}
    // requested, for example, adding "y" throws and the update fails.
    const std::set<std::string>& names = parts.entries().at(member);
    for (const std::string& name : now->getMemberNames()) {
      if (names.count(name) == 0) throw std::logic_error("a change touched an entry it did not name");
    }
    for (const std::string& name : names) {
      if (const Json::Value* value = now->find(name.data(), name.data() + name.size())) {
        put(group, name, CompactJson(*value));
      } else if (storedText(group, name)) {
        changes.push_back({group, name, std::nullopt});
      }
    }
  }
}

std::size_t SharedDocument::LengthAfter(const Changes& changes, std::uint64_t& sum) {
  // The tag holds the contribution sum of the stored records as the last commit left it, so only
  // the changed records need adjusting.
  sum = records_->Tag();
  std::map<std::uint32_t, long long> counts;
  for (const SharedRecords::Change& change : changes) {
    if (std::optional<std::size_t> index = records_->Find(change.group, change.name)) {
      const SharedRecords::Record record = records_->At(*index);
      // A replaced or removed record takes out its old contribution and lowers its group's count;
      // a new text then adds its own.
      sum -= Contribution(record.group, record.name, record.text.size());
      --counts[change.group];
    }
    if (change.text) {
      sum += Contribution(change.group, change.name, change.text->size());
      ++counts[change.group];
    }
  }
  // Stored {"a":1} has sum 5. Adding member "b" with the 3-character text "x" in quotes adds 3 + 1
  // + 3 = 7, giving 12, and two members need one comma: 2 + 12 + 1 = 15, the length of
  // {"a":1,"b":"x"}.
  std::size_t length = 2 + sum;
  auto commas = [&](std::uint32_t group) {
    const auto [first, last] = records_->GroupRange(group);
    // The group's count after the changes is its stored record count plus the change delta.
    const long long count = static_cast<long long>(last - first) + counts[group];
    if (count > 1) length += static_cast<std::size_t>(count - 1);
  };
  commas(kMemberGroup);
  for (std::size_t split = 0; split < splitMembers_.size(); ++split) {
    commas(kFirstEntryGroup + static_cast<std::uint32_t>(split));
  }
  return length;
}

bool SharedDocument::Commit(Changes changes, std::uint64_t tag, std::size_t length) {
  // The document's compact length plus one must fit in kSharedDocumentBytes; a larger change is
  // refused before anything is written.
  if (length + 1 > kSharedDocumentBytes) return false;
  // What the other processes will read from each new text, which this process keeps.
  std::vector<std::pair<std::size_t, Json::Value>> backs;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SharedRecords::Change& change = changes[i];
    // Removals, root records and empty split markers are not parsed. Every other new text must
    // read back to itself, or the whole commit is refused.
    if (!change.text || change.group == kRootGroup || change.text->empty()) continue;
    std::optional<Json::Value> back = ReadBack(*change.text, LevelOf(change.group));
    if (!back) return false;
    backs.emplace_back(i, std::move(*back));
  }
  // With nothing to change, records_->Commit is not called.
  if (changes.empty()) return true;
  std::optional<std::uint64_t> version = records_->Commit(changes, tag);
  if (!version) return false;
  for (auto& [i, value] : backs) {
    // The values just parsed are cached under the new version, so this process does not parse its
    // own writes again.
    cache_[{changes[i].group, changes[i].name}] = Cached{*version, std::move(value)};
  }
  return true;
}

bool SharedDocument::Update(const DocumentParts& parts,
                            const std::function<bool(Json::Value&)>& change) {
  if (!records_) return false;
  SegmentLock lock(records_->segment(), kSharedDocumentLockTimeout);
  // Without the lock within kSharedDocumentLockTimeout the update fails and the callback is not
  // run.
  if (!lock.held()) return false;
  try {
    // The parts are copied, not lent, since the callback may change them.
    Loaded loaded = Load(parts, false);
    // A callback returning false means no change: nothing is written and the update still reports
    // success.
    if (!change(loaded.document)) return true;
    Changes changes;
    std::size_t length = 0;
    std::uint64_t sum = 0;
    // A complete load is compared as a whole document. Otherwise only the touched members and
    // entries are compared, and the length comes from the stored tag.
    if (loaded.complete) {
      if (!ChangesOfWhole(loaded.document, changes, length, sum)) return false;
    } else {
      ChangesOfParts(parts, loaded.document, changes);
      length = LengthAfter(changes, sum);
    }
    // The running sum becomes the store's tag, for the next partial update's LengthAfter.
    return Commit(std::move(changes), sum, length);
  } catch (...) {
    LogDocumentFailure(logicalName_, "updated");
    return false;
  }
}

}  // namespace duvo3
