// The key store behind the registry objects (RegistryKey: open key, write of texts, and the read
// a script's registry object makes, up to the UTF-8 text it hands the engine) against raw
// SQLite doing the same work with the same durability: a write-ahead-log file, each put one
// IMMEDIATE transaction with a kept prepared statement, each get one kept prepared SELECT, of
// the bytes the key store keeps (a text as UTF-16 with its terminator, made before the clock
// starts: the key store's conversions count against it). Both run on files in a fresh
// temporary folder, alternating, and the medians
// and their ratio are printed for small values (1000 puts, then 1000 gets) and for values of
// 1 KB to 1 MB (one put and one get each, repeated).
// Usage: duvo3_registry_bench [ROUNDS]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/base/text.h"
#include "platform/registry/registry_store.h"
#include "services/renderer/registry_key.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& work) {
  const auto began = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peer: one table of named values.
class RawStore {
 public:
  explicit RawStore(const std::string& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS kv(name TEXT PRIMARY KEY, type INTEGER, data BLOB)", nullptr,
                 nullptr, nullptr);
    sqlite3_prepare_v3(db_, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin_, nullptr);
    sqlite3_prepare_v3(db_, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit_, nullptr);
    sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO kv VALUES(?, 1, ?)", -1, SQLITE_PREPARE_PERSISTENT, &put_,
                       nullptr);
    sqlite3_prepare_v3(db_, "SELECT data FROM kv WHERE name = ?", -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr);
  }
  ~RawStore() {
    for (sqlite3_stmt* statement : {begin_, commit_, put_, get_}) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  void Put(const std::string& name, const std::string& value) {
    Run(begin_);
    sqlite3_bind_text(put_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_blob64(put_, 2, value.data(), value.size(), SQLITE_STATIC);
    Run(put_);
    Run(commit_);
  }
  std::string Get(const std::string& name) {
    sqlite3_bind_text(get_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    std::string value;
    if (sqlite3_step(get_) == SQLITE_ROW) {
      value.assign(static_cast<const char*>(sqlite3_column_blob(get_, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(get_, 0)));
    }
    sqlite3_reset(get_);
    return value;
  }

 private:
  static void Run(sqlite3_stmt* statement) {
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
};

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The stored bytes of an ASCII text value.
std::string Stored(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes + std::string(2, '\0');
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  char folder[] = "/tmp/duvo3-registry-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_DATA_HOME", folder, 1);
  unsetenv("DUVO3_MACHINE_REGISTRY");

  duvo3::RegistryKey key("bench", "HKEY_CURRENT_USER");
  duvo3::RegistryKeyHandle::Open(duvo3::RegistryRoot::kCurrentUser, u"Software")->CreateSubKey(u"Bench");
  if (!key.OpenKey(u"Software\\Bench")) {
    std::fprintf(stderr, "the key store did not open\n");
    return 1;
  }
  RawStore raw(std::string(folder) + "/raw.db");

  std::vector<double> keyPuts, keyGets, rawPuts, rawGets;
  for (int round = 0; round < rounds; ++round) {
    keyPuts.push_back(Millis([&] {
      for (int i = 0; i < 1000; ++i) key.Write(Wide("v" + std::to_string(i)), "value " + std::to_string(i), duvo3::kRegSz);
    }));
    std::vector<std::string> stored;
    for (int i = 0; i < 1000; ++i) stored.push_back(Stored("value " + std::to_string(i)));
    rawPuts.push_back(Millis([&] {
      for (int i = 0; i < 1000; ++i) raw.Put("v" + std::to_string(i), stored[i]);
    }));
    keyGets.push_back(Millis([&] {
      for (int i = 0; i < 1000; ++i) key.ReadForScript(Wide("v" + std::to_string(i)));
    }));
    rawGets.push_back(Millis([&] {
      for (int i = 0; i < 1000; ++i) raw.Get("v" + std::to_string(i));
    }));
  }
  std::printf("rounds: %d\n", rounds);
  std::printf("1000 small puts: key store %.1f ms, raw SQLite %.1f ms, ratio %.2f\n", Median(keyPuts),
              Median(rawPuts), Median(keyPuts) / Median(rawPuts));
  std::printf("1000 small gets: key store %.1f ms, raw SQLite %.1f ms, ratio %.2f\n", Median(keyGets),
              Median(rawGets), Median(keyGets) / Median(rawGets));

  for (std::size_t size : {std::size_t{1} << 10, std::size_t{64} << 10, std::size_t{1} << 20}) {
    const std::string value(size, 'x');
    const std::string stored = Stored(value);
    std::vector<double> kp, kg, rp, rg;
    for (int round = 0; round < rounds * 4; ++round) {
      kp.push_back(Millis([&] { key.Write(u"big", value, duvo3::kRegSz); }));
      rp.push_back(Millis([&] { raw.Put("big", stored); }));
      kg.push_back(Millis([&] {
        const duvo3::RegistryReading read = key.ReadForScript(u"big");
        const std::string* text = std::get_if<std::string>(&read);
        if (!text || text->size() != size) std::fprintf(stderr, "wrong size read\n");
      }));
      rg.push_back(Millis([&] { raw.Get("big"); }));
    }
    std::printf("%7zu-byte value: put %.2f ms vs %.2f ms, ratio %.2f; get %.2f ms vs %.2f ms, ratio %.2f\n", size,
                Median(kp), Median(rp), Median(kp) / Median(rp), Median(kg), Median(rg), Median(kg) / Median(rg));
  }
  std::error_code removed;
  std::filesystem::remove_all(folder, removed);
  return removed ? 1 : 0;
}
