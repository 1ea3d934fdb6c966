// Keyed texts in a named shared-memory segment, each kept and replaced on its own, so that a
// write costs the size of what it changes and a reader looks again only at the texts that
// changed since it last read them.
//
// A record is found by its key: a group number and a name (any bytes). Every record carries
// the version it was last written at, which no other write of any record ever repeats while
// the segment exists: a reader that kept what it parsed of a record knows it is still right
// while the version is the same.
//
// Layout of the payload: two record tables and two text heaps. The current table lists the
// records sorted by key, each with its text's place in one heap. A commit writes the new texts
// into free space of the current heap (or, when that is full, copies every live text into the
// other heap), fills the other table and then makes it current with a single store, so a
// writer killed at any point leaves the last complete state for the next lock holder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shm/shared_segment.h"

namespace duvo3 {

class SharedRecords {
 public:
  struct Record {
    std::uint32_t group = 0;
    std::string_view name;
    std::string_view text;
    std::uint64_t version = 0;
  };
  // A record to store (`text`) or to remove (no text).
  struct Change {
    std::uint32_t group = 0;
    std::string name;
    std::optional<std::string> text;
  };
  // Points in a commit at which a test may stop the writer.
  enum class CommitStep { kHalfWritten, kTableWritten, kCounted };

  // Opens, or makes, the segment `name` for records whose names and texts add up to at most
  // `capacity` bytes, in at most capacity / 4 + 16 records.
  static std::unique_ptr<SharedRecords> Open(const std::string& name, std::size_t capacity,
                                             SharedSegment::OpenMode mode);

  SharedSegment& segment() { return *segment_; }
  std::size_t capacity() const { return capacity_; }

  // The following need the segment's lock.
  std::uint64_t Generation() const { return segment_->Generation(); }
  std::size_t Count() const;
  Record At(std::size_t index) const;
  // The index of the record with that key, if there is one.
  std::optional<std::size_t> Find(std::uint32_t group, std::string_view name) const;
  // The indexes [first, last) of the group's records.
  std::pair<std::size_t, std::size_t> GroupRange(std::uint32_t group) const;
  // A number the user keeps with the table (kept through commits that do not set it).
  std::uint64_t Tag() const;

  // Applies the changes (the last of several for one key wins) and sets the tag; returns the
  // version the written records carry, or nothing (and nothing changed) when they do not fit.
  std::optional<std::uint64_t> Commit(std::vector<Change> changes, std::uint64_t tag);

  // Called at each step of every commit in this process; for tests that kill a writer there.
  static void SetCommitHook(void (*hook)(CommitStep));

 private:
  struct Control;
  struct Table;
  struct Entry;
  SharedRecords(std::unique_ptr<SharedSegment> segment, std::size_t capacity);
  const Table& Current() const;
  Table& Other() const;
  const char* Heap(std::uint64_t half) const;
  char* MutableHeap(std::uint64_t half) const;
  Record Read(const Table& table, std::size_t index) const;
  std::size_t LowerBound(const Table& table, std::uint32_t group, std::string_view name) const;

  std::unique_ptr<SharedSegment> segment_;
  std::size_t capacity_;
  std::size_t maxEntries_;
  std::size_t heapBytes_;
};

}  // namespace duvo3
