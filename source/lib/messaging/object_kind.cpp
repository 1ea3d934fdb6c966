#include "lib/messaging/object_kind.h"

namespace duvo3 {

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
  return kObjectKindApp;
}

std::optional<ObjectKind> KindFromWord(std::string_view word) {
  for (ObjectKind kind : kAllObjectKinds) {
    if (word == KindWord(kind)) return kind;
  }
  return std::nullopt;
}

}  // namespace duvo3
