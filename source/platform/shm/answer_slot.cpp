#include "platform/shm/answer_slot.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/shm/private_object.h"

namespace duvo3 {

namespace {

constexpr std::uint32_t kReadyMagic = 0x73766475;  // "udvs"
constexpr std::uint32_t kLayoutVersion = 1;
constexpr std::size_t kHeaderBytes = 4096;
constexpr std::size_t kFirstTextRoom = 4096;
// Nobody holds the lock longer than a copy of one answer takes; a wait this long means the
// slot is wedged, and the call ends as if nothing was filed.
constexpr long kLockSeconds = 2;

std::size_t PageRounded(std::size_t size) {
  return (size + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;
}

}  // namespace

struct AnswerSlot::Header {
  std::uint32_t magic;  // kReadyMagic once the creator has finished; read and written atomically
  std::uint32_t layout;
  pthread_mutex_t mutex;
  // Everything below is read and written under the mutex only.
  std::uint64_t capacity;  // bytes of text room after the header
  std::uint64_t awaited;   // the call the caller waits for; 0: none
  std::uint64_t answered;  // the call marked answered; 0: none
  std::uint64_t filed;     // the call whose text the room holds; 0: none
  std::uint64_t length;
};

// Holds the slot's lock for one scope; a holder that died is recovered from by forgetting
// the text it may have left half-written.
class AnswerSlot::Locked {
 public:
  explicit Locked(AnswerSlot& slot) : slot_(slot) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kLockSeconds;
    const int rc = pthread_mutex_clocklock(&slot_.header_->mutex, CLOCK_MONOTONIC, &deadline);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(&slot_.header_->mutex);
      slot_.header_->filed = 0;
      slot_.header_->length = 0;
    }
    held_ = rc == 0 || rc == EOWNERDEAD;
    if (held_ && !slot_.MapText()) {
      pthread_mutex_unlock(&slot_.header_->mutex);
      held_ = false;
    }
  }
  ~Locked() {
    if (held_) pthread_mutex_unlock(&slot_.header_->mutex);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  bool held() const { return held_; }

 private:
  AnswerSlot& slot_;
  bool held_ = false;
};

AnswerSlot::AnswerSlot(std::string name, int fd, Header* header)
    : name_(std::move(name)), fd_(fd), header_(header) {
  static_assert(sizeof(Header) <= kHeaderBytes);
}

AnswerSlot::~AnswerSlot() {
  if (text_ != nullptr) munmap(text_, mapped_);
  munmap(header_, kHeaderBytes);
  close(fd_);
}

std::unique_ptr<AnswerSlot> AnswerSlot::Open(const std::string& name, OpenMode mode) {
  const PrivateObject object =
      OpenPrivateObject(name, mode == OpenMode::kOpenOrCreate, kHeaderBytes + kFirstTextRoom);
  if (object.fd < 0) return nullptr;
  if (object.size < kHeaderBytes + kFirstTextRoom) {
    AbandonPrivateObject(name, object);
    return nullptr;
  }
  void* base = mmap(nullptr, kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, object.fd, 0);
  if (base == MAP_FAILED) {
    AbandonPrivateObject(name, object);
    return nullptr;
  }
  auto* header = static_cast<Header*>(base);
  bool ready = false;
  if (object.created) {
    ready = InitSharedMutex(header->mutex);
    if (ready) {
      header->layout = kLayoutVersion;
      header->capacity = kFirstTextRoom;
      header->awaited = header->answered = header->filed = header->length = 0;
      std::atomic_ref<std::uint32_t>(header->magic).store(kReadyMagic, std::memory_order_release);
    }
  } else {
    ready = AwaitCreator(header->magic, kReadyMagic) && header->layout == kLayoutVersion;
  }
  if (!ready) {
    munmap(base, kHeaderBytes);
    AbandonPrivateObject(name, object);
    return nullptr;
  }
  return std::unique_ptr<AnswerSlot>(new AnswerSlot(name, object.fd, header));
}

bool AnswerSlot::Unlink(const std::string& name) { return shm_unlink(name.c_str()) == 0; }

bool AnswerSlot::MapText() {
  const std::size_t capacity = header_->capacity;
  if (text_ != nullptr && mapped_ >= capacity) return true;
  struct stat info;
  // The room the header names must exist: a slot cut short by somebody else is not read.
  if (fstat(fd_, &info) != 0 || static_cast<std::size_t>(info.st_size) < kHeaderBytes + capacity) {
    return false;
  }
  void* text = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                    static_cast<off_t>(kHeaderBytes));
  if (text == MAP_FAILED) return false;
  if (text_ != nullptr) munmap(text_, mapped_);
  text_ = static_cast<char*>(text);
  mapped_ = capacity;
  return true;
}

bool AnswerSlot::Grow(std::size_t size) {
  if (size <= header_->capacity) return true;
  std::size_t capacity = header_->capacity * 2;
  if (capacity < size) capacity = size;
  capacity = PageRounded(capacity);
  if (ftruncate(fd_, static_cast<off_t>(kHeaderBytes + capacity)) != 0) return false;
  header_->capacity = capacity;
  return MapText();
}

bool AnswerSlot::Expect(std::uint64_t sequence) {
  Locked lock(*this);
  if (!lock.held()) return false;
  header_->awaited = sequence;
  header_->answered = 0;
  header_->filed = 0;
  header_->length = 0;
  return true;
}

AnswerSlot::Answer AnswerSlot::Take(std::uint64_t sequence) {
  Answer answer;
  Locked lock(*this);
  if (!lock.held() || sequence == 0 || header_->answered != sequence) return answer;
  answer.answered = true;
  if (header_->filed == sequence && header_->length <= mapped_) {
    answer.filed = true;
    answer.text.assign(text_, header_->length);
  }
  header_->awaited = header_->answered = header_->filed = header_->length = 0;
  return answer;
}

void AnswerSlot::GiveUp(std::uint64_t sequence) {
  Locked lock(*this);
  if (!lock.held() || header_->awaited != sequence) return;
  header_->awaited = header_->answered = header_->filed = header_->length = 0;
}

bool AnswerSlot::Filed(std::uint64_t sequence, std::string& text) {
  Locked lock(*this);
  if (!lock.held() || sequence == 0 || header_->filed != sequence || header_->length > mapped_) {
    return false;
  }
  text.assign(text_, header_->length);
  return true;
}

bool AnswerSlot::File(std::uint64_t sequence, std::string_view text) {
  Locked lock(*this);
  if (!lock.held() || sequence == 0 || header_->awaited != sequence) return false;
  // A text half-written by a holder that dies is never taken: it counts once complete.
  header_->filed = 0;
  if (!Grow(text.size())) return false;
  std::memcpy(text_, text.data(), text.size());
  header_->length = text.size();
  header_->filed = sequence;
  return true;
}

bool AnswerSlot::MarkAnswered(std::uint64_t sequence) {
  Locked lock(*this);
  if (!lock.held() || sequence == 0 || header_->awaited != sequence) return false;
  header_->answered = sequence;
  return true;
}

}  // namespace duvo3
