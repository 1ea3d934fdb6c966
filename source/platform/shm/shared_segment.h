// A named POSIX shared-memory segment: one page of header with a robust process-shared mutex
// and a generation counter, then `capacity` bytes of payload whose layout is the user's
// (shared_records.h keeps keyed texts there).
//
// The generation counter is the writers' to advance; a lock that recovers from a dead owner
// advances it too, so that a reader never keeps what it parsed before the owner died.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace duvo3 {

class SharedSegment {
 public:
  enum class OpenMode { kOpenExisting, kOpenOrCreate };
  enum class LockResult { kLocked, kRecovered, kTimedOut, kFailed };

  // Maps the segment `name` ("/..." as for shm_open) with `capacity` bytes of payload. A
  // segment made here is mode 0600 and its payload is all zero bytes. Returns null when
  // the segment is missing (kOpenExisting), belongs to another user, is readable by others,
  // has another layout, or cannot be made.
  static std::unique_ptr<SharedSegment> Open(const std::string& name, std::size_t capacity,
                                             OpenMode mode);
  static bool Unlink(const std::string& name);

  ~SharedSegment();
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;

  // Waits at most `timeout` for the mutex. kRecovered: the previous owner died holding it; the
  // mutex is ours and consistent again, the current text is the last complete write.
  LockResult Lock(std::chrono::milliseconds timeout);
  void Unlock();

  // The following need the lock.
  std::uint64_t Generation() const;
  void SetGeneration(std::uint64_t generation);
  char* Payload() const;

  std::size_t Capacity() const { return capacity_; }
  const std::string& Name() const { return name_; }

 private:
  struct Header;
  SharedSegment(std::string name, std::size_t capacity, void* base, std::size_t size);

  std::string name_;
  std::size_t capacity_;
  void* base_;
  std::size_t size_;
  Header* header_;
};

// Holds a segment's lock for one scope.
class SegmentLock {
 public:
  SegmentLock(SharedSegment& segment, std::chrono::milliseconds timeout)
      : segment_(segment), result_(segment.Lock(timeout)) {}
  ~SegmentLock() {
    if (held()) segment_.Unlock();
  }
  SegmentLock(const SegmentLock&) = delete;
  SegmentLock& operator=(const SegmentLock&) = delete;

  bool held() const {
    return result_ == SharedSegment::LockResult::kLocked ||
           result_ == SharedSegment::LockResult::kRecovered;
  }
  SharedSegment::LockResult result() const { return result_; }

 private:
  SharedSegment& segment_;
  SharedSegment::LockResult result_;
};

}  // namespace duvo3
