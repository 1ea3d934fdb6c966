// A named POSIX shared-memory segment that holds one NUL-terminated text, guarded by a robust
// process-shared mutex in the segment's own header.
//
// Layout: one page of header, then two text buffers of `capacity` bytes each. A write fills
// the buffer that is not current and then makes it current, so a writer killed half-way leaves
// the previous text whole for the next lock holder. The header's generation counter changes
// with every write, which lets a reader keep its parsed copy of a text it has already seen.
#pragma once

#include <pthread.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace duvo3 {

class SharedSegment {
 public:
  enum class OpenMode { kOpenExisting, kOpenOrCreate };
  enum class LockResult { kLocked, kRecovered, kTimedOut, kFailed };

  // Maps the segment `name` ("/..." as for shm_open) for `capacity` bytes of text (the NUL
  // included). A segment made here is mode 0600 and holds the empty text. Returns null when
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

  // The following three need the lock.
  std::uint64_t Generation() const;
  // The current text, never longer than capacity - 1.
  std::string_view Text() const;
  // Stores `text` and its NUL; false (nothing changed) when they do not fit.
  bool WriteText(std::string_view text);

  std::size_t Capacity() const { return capacity_; }
  const std::string& Name() const { return name_; }

 private:
  struct Header;
  SharedSegment(std::string name, std::size_t capacity, void* base, std::size_t size);
  char* Buffer(std::uint32_t index) const;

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
