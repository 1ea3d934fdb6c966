#include "lib/messaging/object_kind.h"

#include <map>

namespace duvo3 {

namespace {

// The added kinds; written only at start-up, before any message, and read afterwards.
std::map<ObjectKind, const char*>& AddedKinds() {
  static std::map<ObjectKind, const char*> kinds;
  return kinds;
}

}  // namespace

void AddObjectKind(ObjectKind kind, const char* word) { AddedKinds()[kind] = word; }

const char* KindWord(ObjectKind kind) {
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
  auto added = AddedKinds().find(kind);
  return added != AddedKinds().end() ? added->second : kObjectKindApp;
}

std::optional<ObjectKind> KindFromWord(std::string_view word) {
  for (ObjectKind kind : kAllObjectKinds) {
    if (word == KindWord(kind)) return kind;
  }
  for (const auto& [kind, added] : AddedKinds()) {
    if (word == added) return kind;
  }
  return std::nullopt;
}

}  // namespace duvo3
