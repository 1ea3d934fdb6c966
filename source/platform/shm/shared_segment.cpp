/*
 * Maps a named object laid out as a kHeaderBytes header followed by the caller's payload, with a
 * process-shared robust mutex in the header guarding it. The creator initialises the mutex,
 * layout, capacity and generation and stores the magic word last; an opener waits for that word
 * and refuses a differing layout or capacity. Lock turns pthread results into LockResult and, on
 * recovery from a dead holder, bumps the generation, which is read and written only under the
 * lock.
 */
#include "platform/shm/shared_segment.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/shm/private_object.h"

namespace duvo3 {

namespace {

constexpr std::uint32_t kReadyMagic = 0x33766475;  // "udv3"
constexpr std::uint32_t kLayoutVersion = 2;
constexpr std::size_t kHeaderBytes = 4096;

// Whole seconds and the millisecond rest are added apart, carrying nanoseconds over: tv_nsec
// 900000000 plus 1500 ms gives ns 1400000000, so tv_sec grows by 1 + 1 and tv_nsec becomes
// 400000000.
timespec MonotonicDeadline(std::chrono::milliseconds timeout) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ns = static_cast<long long>(now.tv_nsec) +
                 static_cast<long long>(timeout.count() % 1000) * 1000000LL;
  timespec deadline;
  deadline.tv_sec = now.tv_sec + static_cast<time_t>(timeout.count() / 1000) +
                    static_cast<time_t>(ns / 1000000000LL);
  deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
  return deadline;
}

}  // namespace

struct SharedSegment::Header {
  std::uint32_t magic;  // kReadyMagic once the creator has finished; read and written atomically
  std::uint32_t layout;
  std::uint64_t capacity;
  pthread_mutex_t mutex;
  // Everything below is read and written under the mutex only.
  std::uint64_t generation;
};

SharedSegment::SharedSegment(std::string name, std::size_t capacity, void* base, std::size_t size)
    : name_(std::move(name)),
      capacity_(capacity),
      base_(base),
      size_(size),
      header_(static_cast<Header*>(base)) {
  static_assert(sizeof(Header) <= kHeaderBytes);
}

SharedSegment::~SharedSegment() { munmap(base_, size_); }

std::unique_ptr<SharedSegment> SharedSegment::Open(const std::string& name, std::size_t capacity,
                                                   OpenMode mode) {
  if (capacity < 1) return nullptr;
  const std::size_t size = kHeaderBytes + capacity;
  const PrivateObject object = OpenPrivateObject(name, mode == OpenMode::kOpenOrCreate, size);
  if (object.fd < 0) return nullptr;
  // An existing object of another size, including one whose creator never sized it, is refused;
  // the abandon only closes it, as it was not made here.
  if (object.size != size) {
    AbandonPrivateObject(name, object);
    return nullptr;
  }
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, object.fd, 0);
  // The mapping stays valid after the descriptor is closed.
  close(object.fd);
  if (base == MAP_FAILED) {
    if (object.created) shm_unlink(name.c_str());
    return nullptr;
  }
  std::unique_ptr<SharedSegment> segment(new SharedSegment(name, capacity, base, size));
  Header* header = segment->header_;
  if (object.created) {
    if (!InitSharedMutex(header->mutex)) {
      shm_unlink(name.c_str());
      return nullptr;
    }
    header->layout = kLayoutVersion;
    header->capacity = capacity;
    header->generation = 0;
    // Stored last, with release, so an opener that sees the magic also sees the initialised mutex,
    // layout, capacity and generation.
    std::atomic_ref<std::uint32_t>(header->magic).store(kReadyMagic, std::memory_order_release);
  } else if (!AwaitCreator(header->magic, kReadyMagic) || header->layout != kLayoutVersion ||
             header->capacity != capacity) {
    // Returning drops the segment, whose destructor unmaps it.
    return nullptr;
  }
  return segment;
}

// Removes only the name; existing mappings stay usable.
bool SharedSegment::Unlink(const std::string& name) { return shm_unlink(name.c_str()) == 0; }

SharedSegment::LockResult SharedSegment::Lock(std::chrono::milliseconds timeout) {
  const timespec deadline = MonotonicDeadline(timeout);
  // The deadline is on CLOCK_MONOTONIC, so changes of the wall clock do not stretch the time-out.
  const int rc = pthread_mutex_clocklock(&header_->mutex, CLOCK_MONOTONIC, &deadline);
  switch (rc) {
    case 0:
      return LockResult::kLocked;
    case EOWNERDEAD:
      // Without marking it consistent, the unlock would leave the mutex unrecoverable for every
      // process.
      pthread_mutex_consistent(&header_->mutex);
      // The owner may have died between publishing a change and counting it; make every
      // reader look at the current contents again.
      ++header_->generation;
      return LockResult::kRecovered;
    case ETIMEDOUT:
      return LockResult::kTimedOut;
    default:
      return LockResult::kFailed;
  }
}

void SharedSegment::Unlock() { pthread_mutex_unlock(&header_->mutex); }

std::uint64_t SharedSegment::Generation() const { return header_->generation; }

void SharedSegment::SetGeneration(std::uint64_t generation) { header_->generation = generation; }

char* SharedSegment::Payload() const { return static_cast<char*>(base_) + kHeaderBytes; }

}  // namespace duvo3
