#include "platform/registry/registry_store.h"

#include <glib.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace duvo3 {

namespace {

// Windows refuses longer key names.
constexpr std::size_t kMaxKeyNameUnits = 255;
// Another process's transaction is waited for this long before an operation fails.
constexpr int kBusyTimeoutMs = 10000;
constexpr int kSchemaVersion = 1;

struct RootName {
  RegistryRoot root;
  const char* name;
  bool stored;  // performance data and dynamic data are not keys one can open here
  // The key that applications write below, present from the start as on every Windows.
  const char* softwareKey;
};

constexpr std::array<RootName, 7> kRoots{{
    {RegistryRoot::kClassesRoot, "HKEY_CLASSES_ROOT", true, nullptr},
    {RegistryRoot::kCurrentUser, "HKEY_CURRENT_USER", true, "Software"},
    {RegistryRoot::kLocalMachine, "HKEY_LOCAL_MACHINE", true, "SOFTWARE"},
    {RegistryRoot::kUsers, "HKEY_USERS", true, nullptr},
    {RegistryRoot::kPerformanceData, "HKEY_PERFORMANCE_DATA", false, nullptr},
    {RegistryRoot::kCurrentConfig, "HKEY_CURRENT_CONFIG", true, nullptr},
    {RegistryRoot::kDynData, "HKEY_DYN_DATA", false, nullptr},
}};

const RootName& RootEntry(RegistryRoot root) {
  for (const RootName& entry : kRoots) {
    if (entry.root == root) return entry;
  }
  return kRoots[0];
}

// Names are kept as their UTF-16LE bytes, so any name a caller gives comes back unchanged.
std::string NameBytes(std::u16string_view name) {
  std::string bytes;
  bytes.reserve(name.size() * 2);
  for (char16_t unit : name) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string NameFromBytes(const std::string& bytes) {
  std::u16string name;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    name.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return name;
}

// The name as Windows compares names: each UTF-16 unit upper-cased on its own. Big-endian, so
// that SQLite's byte order of these keys is the order of the units.
std::string FoldedBytes(std::u16string_view name) {
  std::string bytes(name.size() * 2, '\0');
  char* out = bytes.data();
  for (char16_t unit : name) {
    char16_t upper = unit;
    if (unit < 0x80) {
      // Names are mostly ASCII, where GLib's mapping changes only a-z: no call for them.
      if (unit >= u'a' && unit <= u'z') upper = static_cast<char16_t>(unit - (u'a' - u'A'));
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      const gunichar mapped = g_unichar_toupper(unit);
      if (mapped <= 0xFFFF) upper = static_cast<char16_t>(mapped);
    }
    *out++ = static_cast<char>(upper >> 8);
    *out++ = static_cast<char>(upper & 0xFF);
  }
  return bytes;
}

std::u16string Widen(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

// The backslash-separated parts of a path; nothing when one is empty or too long.
std::optional<std::vector<std::u16string_view>> PathParts(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find(u'\\', start);
    const std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
    if (part.empty() || part.size() > kMaxKeyNameUnits) return std::nullopt;
    parts.push_back(part);
    if (end == std::u16string_view::npos) return parts;
    start = end + 1;
  }
}

std::string UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is to be ignored.
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && home[0] != '\0' ? home : g_get_home_dir()) + "/.local/share";
}

// The connection's prepared statements, each made once and kept for the connection's life:
// preparing costs more than running the small statements of this store.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  ~StatementCache() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  sqlite3* db() const { return db_; }

  // The statement of `sql` (a literal: it is kept by its address); null when SQLite refuses it.
  sqlite3_stmt* Get(const char* sql) {
    // A score of literals at most: comparing their addresses in turn costs less than hashing.
    for (auto& [kept, statement] : statements_) {
      if (kept == sql) return statement;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    statements_.emplace_back(sql, statement);
    return statement;
  }

 private:
  sqlite3* db_;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

// One use of a cached statement; reset and its bindings cleared when the use ends, so that no
// read stays open and no bound data is kept.
class Statement {
 public:
  Statement(StatementCache& cache, const char* sql) : statement_(cache.Get(sql)) {}
  ~Statement() {
    if (statement_) {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value) {
    if (statement_) sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  Statement& Bind(int index, const std::string& bytes) { return BindBlob(index, bytes.data(), bytes.size(), SQLITE_TRANSIENT); }
  // Binds without a copy: the bytes must outlive this use of the statement.
  Statement& BindInPlace(int index, const void* bytes, std::size_t size) {
    return BindBlob(index, bytes, size, SQLITE_STATIC);
  }

  int Step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }

  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Bytes(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
  }
  // The bytes where SQLite holds them, until the statement steps on or is reset.
  std::span<const std::uint8_t> Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::span<const std::uint8_t>(data, static_cast<std::size_t>(size)) : std::span<const std::uint8_t>();
  }

 private:
  Statement& BindBlob(int index, const void* bytes, std::size_t size, sqlite3_destructor_type keep) {
    // A zero-length blob, not NULL: the columns are NOT NULL.
    if (statement_) sqlite3_bind_blob64(statement_, index, size == 0 ? "" : bytes, size, keep);
    return *this;
  }

  sqlite3_stmt* statement_;
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// One transaction for one scope; rolled back unless committed. A writer begins at once
// (IMMEDIATE), so that two processes never both read and then both try to write, which SQLite
// answers with a busy error that no waiting resolves.
class Transaction {
 public:
  enum class Kind { kRead, kWrite };
  Transaction(StatementCache& statements, Kind kind)
      : statements_(statements), open_(Statement(statements, kind == Kind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN").Run()) {}
  ~Transaction() {
    if (open_) Statement(statements_, "ROLLBACK").Run();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool open() const { return open_; }
  bool Commit() {
    if (!open_ || !Statement(statements_, "COMMIT").Run()) return false;
    open_ = false;
    return true;
  }

 private:
  StatementCache& statements_;
  bool open_;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"  // never reused: a stale handle finds nothing
    "  parent INTEGER NOT NULL,"               // 0 for a root
    "  name BLOB NOT NULL,"
    "  folded BLOB NOT NULL,"
    "  UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"  // the order of creation
    "  key INTEGER NOT NULL,"
    "  name BLOB NOT NULL,"
    "  folded BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, folded));";

}  // namespace

struct RegistryKeyHandle::Database {
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> connection;
  // Declared after the connection, so that its statements are finalized before it closes.
  std::unique_ptr<StatementCache> cache;

  sqlite3* db() const { return connection.get(); }
  StatementCache& statements() { return *cache; }

  // Opens the file for reading and writing, making it and its folder when missing.
  static std::unique_ptr<Database> Open(const std::string& file) {
    const std::string folder = file.substr(0, file.rfind('/'));
    if (!folder.empty() && g_mkdir_with_parents(folder.c_str(), 0700) != 0) return nullptr;
    sqlite3* raw = nullptr;
    // A handle is used by one thread at a time, so the connection needs no mutex of its own,
    // which every call into SQLite (a read makes about ten) would take and give back.
    const int opened = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto database = std::make_unique<Database>();
    database->connection.reset(raw);
    database->cache = std::make_unique<StatementCache>(raw);
    // SQLite falls back to reading a file it may not write; full access must fail there.
    if (opened != SQLITE_OK || sqlite3_db_readonly(raw, "main") != 0) return nullptr;
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // A text of a million characters takes 2 MB of pages, just more than SQLite's default cache
    // of 2000 KiB: reading it back then missed the cache on every page, each one a read of the
    // file. The cache only grows as far as the values read and written need.
    Exec(raw, "PRAGMA cache_size=-8192");
    if (!database->Prepared()) return nullptr;
    return database;
  }

  int SchemaVersion() {
    Statement version(statements(), "PRAGMA user_version");
    return version.Step() == SQLITE_ROW ? static_cast<int>(version.Int(0)) : -1;
  }

  // The tables and the root keys, made once per file by whichever process comes first.
  bool Prepared() {
    if (SchemaVersion() == kSchemaVersion) return true;
    // Readers never wait for the writer in write-ahead mode. The mode stays with the file.
    Exec(db(), "PRAGMA journal_mode=WAL");
    Transaction transaction(statements(), Transaction::Kind::kWrite);
    if (!transaction.open()) return false;
    if (SchemaVersion() == kSchemaVersion) return true;
    if (!Exec(db(), kSchema)) return false;
    for (const RootName& entry : kRoots) {
      if (!entry.stored) continue;
      const std::u16string name = Widen(entry.name);
      Statement insert(statements(), "INSERT OR IGNORE INTO reg_keys(parent, name, folded) VALUES(0, ?, ?)");
      if (!insert.Bind(1, NameBytes(name)).Bind(2, FoldedBytes(name)).Run()) return false;
      const std::optional<std::int64_t> root = Child(0, name);
      if (!root || (entry.softwareKey && !Walk(*root, Widen(entry.softwareKey), true))) return false;
    }
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    return Exec(db(), setVersion.c_str()) && transaction.Commit();
  }

  bool KeyExists(std::int64_t id) {
    Statement select(statements(), "SELECT 1 FROM reg_keys WHERE id = ?");
    return select.Bind(1, id).Step() == SQLITE_ROW;
  }

  std::optional<std::int64_t> Child(std::int64_t parent, std::u16string_view name) {
    Statement select(statements(), "SELECT id FROM reg_keys WHERE parent = ? AND folded = ?");
    if (select.Bind(1, parent).Bind(2, FoldedBytes(name)).Step() != SQLITE_ROW) return std::nullopt;
    return select.Int(0);
  }

  // The key at `path` below `from`; with `create`, the missing keys on the way are made.
  std::optional<std::int64_t> Walk(std::int64_t from, std::u16string_view path, bool create) {
    const auto parts = PathParts(path);
    if (!parts) return std::nullopt;
    std::int64_t current = from;
    for (std::u16string_view part : *parts) {
      std::optional<std::int64_t> next = Child(current, part);
      if (!next && create) {
        Statement insert(statements(), "INSERT INTO reg_keys(parent, name, folded) VALUES(?, ?, ?)");
        if (!insert.Bind(1, current).Bind(2, NameBytes(part)).Bind(3, FoldedBytes(part)).Run()) return std::nullopt;
        next = sqlite3_last_insert_rowid(db());
      }
      if (!next) return std::nullopt;
      current = *next;
    }
    return current;
  }

  std::optional<std::vector<std::u16string>> Names(std::int64_t key, const char* sql) {
    Transaction transaction(statements(), Transaction::Kind::kRead);
    if (!transaction.open() || !KeyExists(key)) return std::nullopt;
    Statement select(statements(), sql);
    select.Bind(1, key);
    std::vector<std::u16string> names;
    int step = SQLITE_ROW;
    while ((step = select.Step()) == SQLITE_ROW) names.push_back(NameFromBytes(select.Bytes(0)));
    if (step != SQLITE_DONE) return std::nullopt;
    return names;
  }

  // Runs `change` in a write transaction; the change itself fails on a key that is gone.
  template <typename Change>
  bool Write(Change change) {
    Transaction transaction(statements(), Transaction::Kind::kWrite);
    return transaction.open() && change() && transaction.Commit();
  }
  // Runs `change` in a write transaction on a key that still exists.
  template <typename Change>
  bool WriteOnKey(std::int64_t key, Change change) {
    return Write([&] { return KeyExists(key) && change(); });
  }
};

std::optional<RegistryRoot> RegistryRootFromName(std::string_view name) {
  for (const RootName& entry : kRoots) {
    if (name == entry.name) return entry.root;
  }
  return std::nullopt;
}

std::string RegistryFileOf(RegistryRoot root) {
  if (!RootEntry(root).stored) return {};
  const std::string userFile = UserDataFolder() + "/duvo3/registry.db";
  if (root == RegistryRoot::kCurrentUser) return userFile;
  const char* machine = std::getenv("DUVO3_MACHINE_REGISTRY");
  return machine != nullptr && machine[0] != '\0' ? machine : userFile;
}

RegistryKeyHandle::RegistryKeyHandle(std::unique_ptr<Database> database, std::int64_t keyId)
    : database_(std::move(database)), keyId_(keyId) {}
RegistryKeyHandle::~RegistryKeyHandle() = default;
RegistryKeyHandle::RegistryKeyHandle(RegistryKeyHandle&&) noexcept = default;
RegistryKeyHandle& RegistryKeyHandle::operator=(RegistryKeyHandle&&) noexcept = default;

std::optional<RegistryKeyHandle> RegistryKeyHandle::Open(RegistryRoot root, std::u16string_view path) {
  const std::string file = RegistryFileOf(root);
  if (file.empty()) return std::nullopt;
  std::unique_ptr<Database> database = Database::Open(file);
  if (!database) return std::nullopt;
  std::optional<std::int64_t> key;
  {
    Transaction transaction(database->statements(), Transaction::Kind::kRead);
    if (!transaction.open()) return std::nullopt;
    const std::optional<std::int64_t> top = database->Child(0, Widen(RootEntry(root).name));
    if (top) key = database->Walk(*top, path, false);
  }
  if (!key) return std::nullopt;
  return RegistryKeyHandle(std::move(database), *key);
}

bool RegistryKeyHandle::CreateSubKey(std::u16string_view path) {
  return database_->WriteOnKey(keyId_, [&] { return database_->Walk(keyId_, path, true).has_value(); });
}

bool RegistryKeyHandle::DeleteSubKey(std::u16string_view path) {
  if (path.empty()) return false;
  return database_->WriteOnKey(keyId_, [&] {
    const std::optional<std::int64_t> key = database_->Walk(keyId_, path, false);
    if (!key) return false;
    Statement children(database_->statements(), "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
    if (children.Bind(1, *key).Step() != SQLITE_DONE) return false;
    Statement values(database_->statements(), "DELETE FROM reg_values WHERE key = ?");
    Statement self(database_->statements(), "DELETE FROM reg_keys WHERE id = ?");
    return values.Bind(1, *key).Run() && self.Bind(1, *key).Run();
  });
}

std::optional<RegistryValue> RegistryKeyHandle::QueryValue(std::u16string_view name) const {
  std::optional<RegistryValue> value;
  ReadValue(name, [&](std::uint32_t type, std::span<const std::uint8_t> data) {
    value = RegistryValue{type, std::vector<std::uint8_t>(data.begin(), data.end())};
  });
  return value;
}

bool RegistryKeyHandle::ReadValue(
    std::u16string_view name,
    const std::function<void(std::uint32_t type, std::span<const std::uint8_t> data)>& use) const {
  const std::string folded = FoldedBytes(name);  // bound in place: it outlives the statement's use
  Statement select(database_->statements(), "SELECT type, data FROM reg_values WHERE key = ? AND folded = ?");
  if (select.Bind(1, keyId_).BindInPlace(2, folded.data(), folded.size()).Step() != SQLITE_ROW) return false;
  use(static_cast<std::uint32_t>(select.Int(0)), select.Blob(1));
  return true;
}

bool RegistryKeyHandle::SetValue(std::u16string_view name, const RegistryValue& value) {
  // One statement writes the value and finds out whether the key still exists: a key that is
  // gone inserts nothing.
  return database_->Write([&] {
    Statement upsert(database_->statements(),
                     "INSERT INTO reg_values(key, name, folded, type, data)"
                     " SELECT ?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM reg_keys WHERE id = ?1)"
                     " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    return upsert.Bind(1, keyId_)
               .Bind(2, NameBytes(name))
               .Bind(3, FoldedBytes(name))
               .Bind(4, static_cast<std::int64_t>(value.type))
               .BindInPlace(5, value.data.data(), value.data.size())
               .Run() &&
           sqlite3_changes(database_->db()) > 0;
  });
}

bool RegistryKeyHandle::DeleteValue(std::u16string_view name) {
  // The values of a key that is gone went with it, so nothing is removed then.
  return database_->Write([&] {
    Statement remove(database_->statements(), "DELETE FROM reg_values WHERE key = ? AND folded = ?");
    return remove.Bind(1, keyId_).Bind(2, FoldedBytes(name)).Run() && sqlite3_changes(database_->db()) > 0;
  });
}

std::optional<std::vector<std::u16string>> RegistryKeyHandle::SubKeyNames() const {
  return database_->Names(keyId_, "SELECT name FROM reg_keys WHERE parent = ? ORDER BY folded");
}

std::optional<std::vector<std::u16string>> RegistryKeyHandle::ValueNames() const {
  return database_->Names(keyId_, "SELECT name FROM reg_values WHERE key = ? ORDER BY id");
}

}  // namespace duvo3
