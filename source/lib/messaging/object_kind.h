// The kinds of host object a page's script reaches, and how a message addresses one of them.
//
// One vocabulary for both processes: the kind word travels as item [0] of every process
// message, keys the script-object cache, the listener tables and the shared registry, and
// names the browser types "app", "win" and "page".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvo3 {

enum class ObjectKind { kApp, kWin, kPage, kIePage, kTray, kDb, kDownloadTask, kUploadTask, kReg, kTextFile, kXls };

inline constexpr ObjectKind kAllObjectKinds[] = {
    ObjectKind::kApp,          ObjectKind::kWin,        ObjectKind::kPage, ObjectKind::kIePage,
    ObjectKind::kTray,         ObjectKind::kDb,         ObjectKind::kDownloadTask,
    ObjectKind::kUploadTask,   ObjectKind::kReg,        ObjectKind::kTextFile, ObjectKind::kXls};

inline constexpr const char* kObjectKindApp = "app";
inline constexpr const char* kObjectKindWin = "win";
inline constexpr const char* kObjectKindPage = "page";
inline constexpr const char* kObjectKindIePage = "iepage";
inline constexpr const char* kObjectKindTray = "tray";
inline constexpr const char* kObjectKindDb = "db";
inline constexpr const char* kObjectKindDownloadTask = "dt";
inline constexpr const char* kObjectKindUploadTask = "ut";
inline constexpr const char* kObjectKindReg = "reg";
inline constexpr const char* kObjectKindTextFile = "textfile";
inline constexpr const char* kObjectKindXls = "xls";

// "app", "win", ...; a kind beyond those listed gives the word it was added with. A kind that
// nobody added is a fault of the program, never a kind to guess: it throws Error, so that a
// kind that forgot AddObjectKind in one process fails at its first message instead of
// talking to the application object.
const char* KindWord(ObjectKind kind);
// Nothing for a word no kind has: a message of it addresses nothing.
std::optional<ObjectKind> KindFromWord(std::string_view word);

// A kind beyond those listed above, told with its word once at start-up, before any message
// of it travels: any value above the last listed one that no other added kind uses. The word
// must outlive the process (a literal). A value or a word that a kind already has, listed or
// added, throws Error: two kinds under one word would read each other's messages.
void AddObjectKind(ObjectKind kind, const char* word);

// Pages and IE pages are addressed by their own name and their window's.
inline bool AddressedWithWindow(ObjectKind kind) {
  return kind == ObjectKind::kPage || kind == ObjectKind::kIePage;
}

// One object of the application: the application itself (its name is AppName, never sent),
// a window, a page of a window, a tray, ...
struct ObjectAddress {
  ObjectKind kind = ObjectKind::kApp;
  std::string name;     // empty for the application
  std::string winName;  // pages and IE pages: their window

  static ObjectAddress App() { return {}; }
  bool operator==(const ObjectAddress&) const = default;
  bool operator<(const ObjectAddress& other) const {
    if (kind != other.kind) return kind < other.kind;
    if (name != other.name) return name < other.name;
    return winName < other.winName;
  }
};

}  // namespace duvo3
