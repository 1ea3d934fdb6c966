/*
 * Maps object kinds to the words that travel in messages, and back. Listed kinds have fixed words
 * from the header's constants. Further kinds are added at start-up into a function-local map, and
 * AddObjectKind refuses any value or word already in use, so each word names one kind. KindWord
 * throws for a kind never added, while KindFromWord searches listed words first and then added
 * ones.
 */
#include "lib/messaging/object_kind.h"

#include <map>
#include <string>

#include "lib/base/error.h"

namespace duvo3 {

namespace {

// The added kinds; written only at start-up, before any message, and read afterwards.
std::map<ObjectKind, const char*>& AddedKinds() {
  // A function-local static, so the map is built on first use, before the first AddObjectKind,
  // whatever order static initialisation takes.
  static std::map<ObjectKind, const char*> kinds;
  return kinds;
}

std::string KindNumber(ObjectKind kind) { return std::to_string(static_cast<int>(kind)); }

// The word of a listed kind; null for any other value.
const char* ListedKindWord(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kApp: return kObjectKindApp;
    case ObjectKind::kWin: return kObjectKindWin;
    case ObjectKind::kPage: return kObjectKindPage;
    case ObjectKind::kIePage: return kObjectKindIePage;
    case ObjectKind::kTray: return kObjectKindTray;
    case ObjectKind::kDb: return kObjectKindDb;
    case ObjectKind::kDownloadTask: return kObjectKindDownloadTask;
    case ObjectKind::kUploadTask: return kObjectKindUploadTask;
    case ObjectKind::kReg: return kObjectKindReg;
    case ObjectKind::kTextFile: return kObjectKindTextFile;
    case ObjectKind::kXls: return kObjectKindXls;
  }
  // Reached only for values outside the enumerators, that is, added kinds, since the switch
  // returns for each listed one.
  return nullptr;
}

}  // namespace

void AddObjectKind(ObjectKind kind, const char* word) {
  if (word == nullptr || *word == '\0') throw Error("object kind " + KindNumber(kind) + " added without a word");
  if (ListedKindWord(kind) != nullptr || AddedKinds().count(kind) != 0) {
    throw Error("object kind " + KindNumber(kind) + " is taken: " + KindWord(kind));
  }
  // Checked against listed and added words alike: adding "db" for a new value throws here.
  if (KindFromWord(word)) throw Error(std::string("object kind word \"") + word + "\" is taken");
  AddedKinds()[kind] = word;
}

const char* KindWord(ObjectKind kind) {
  if (const char* listed = ListedKindWord(kind)) return listed;
  auto added = AddedKinds().find(kind);
  if (added == AddedKinds().end()) throw Error("object kind " + KindNumber(kind) + " was never added");
  return added->second;
}

std::optional<ObjectKind> KindFromWord(std::string_view word) {
  for (ObjectKind kind : kAllObjectKinds) {
    // Each entry of kAllObjectKinds has a listed word, so the comparison never meets a null
    // pointer.
    if (word == ListedKindWord(kind)) return kind;
  }
  for (const auto& [kind, added] : AddedKinds()) {
    if (word == added) return kind;
  }
  return std::nullopt;
}

}  // namespace duvo3
