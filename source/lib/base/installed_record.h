// A record of the process that the process's main makes and installs, and that code reaches
// through one accessor; a program that installs none gets a record of defaults.
#pragma once

#include <atomic>

namespace duvo3 {

template <typename Record>
class InstalledRecord {
 public:
  bool installed() const { return installed_.load() != nullptr; }
  Record& Get() {
    if (!installed()) Install(nullptr);
    return *installed_.load();
  }
  // Null goes back to the defaults. `record` must outlive its use.
  void Install(Record* record) { installed_.store(record != nullptr ? record : &defaults_); }

 private:
  // Installed on the main thread; other threads read it.
  std::atomic<Record*> installed_{nullptr};
  Record defaults_;
};

// Installs a record for one scope and puts back the one before it: what a test uses to run on
// a record of its own.
template <typename Record, Record& (*Get)(), void (*Install)(Record*)>
class ScopedRecord {
 public:
  explicit ScopedRecord(Record& record) : previous_(&Get()) { Install(&record); }
  ~ScopedRecord() { Install(previous_); }
  ScopedRecord(const ScopedRecord&) = delete;
  ScopedRecord& operator=(const ScopedRecord&) = delete;

 private:
  Record* previous_;
};

}  // namespace duvo3
