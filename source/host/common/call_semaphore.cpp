/*
 * Gives each browser a named semaphore and an answer slot, which processes share, for calls that
 * wait for an answer. The caller marks a sequence as expected, then waits on the semaphore. The
 * answering side files the answer's text in the slot, or in the reply store when the sequence is
 * 0. It then releases the semaphore, marking the call answered, and the caller takes the answer.
 * Handles are cached per browser in the shared-state objects under their lock; Close drops the
 * cached handles and Remove also unlinks the names.
 */
#include "host/common/call_semaphore.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <memory>

#include "host/common/shared_state_objects.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"
#include "platform/shm/answer_slot.h"

namespace duvo3 {

namespace {

using Mode = NamedSemaphore::OpenMode;

// The handle of the browser's semaphore, opened (and with kOpenOrCreate made) when this
// process has none yet. The wait itself happens outside the process lock.
std::shared_ptr<NamedSemaphore> SemaphoreOf(int browserId, Mode mode) {
  // Join failing gives null. An opened handle is cached by browser id, and a failed open is not
  // cached, so a later call tries again.
  return WithSharedState([&](SharedStateObjects& state) -> std::shared_ptr<NamedSemaphore> {
    if (!state.Join()) return nullptr;
    auto found = state.semaphores.find(browserId);
    if (found != state.semaphores.end()) return found->second;
    std::shared_ptr<NamedSemaphore> semaphore =
        NamedSemaphore::Open(CallSemaphorePosixName(state.appId, browserId), mode);
    if (semaphore) state.semaphores[browserId] = semaphore;
    return semaphore;
  });
}

// Same lookup-then-open pattern as SemaphoreOf, for the browser's answer slot.
std::shared_ptr<AnswerSlot> SlotOf(int browserId, AnswerSlot::OpenMode mode) {
  return WithSharedState([&](SharedStateObjects& state) -> std::shared_ptr<AnswerSlot> {
    if (!state.Join()) return nullptr;
    auto found = state.slots.find(browserId);
    if (found != state.slots.end()) return found->second;
    std::shared_ptr<AnswerSlot> slot = AnswerSlot::Open(CallSlotPosixName(state.appId, browserId), mode);
    if (slot) state.slots[browserId] = slot;
    return slot;
  });
}

// The slot's text of an answer: its kind, then a text as it is (most answers are texts, some
// of them a whole page), a flag or a number in a few characters, anything else as JSON.
constexpr char kTextAnswer = 's';
constexpr char kFlagAnswer = 'b';
constexpr char kIntAnswer = 'i';
constexpr char kUintAnswer = 'u';
constexpr char kJsonAnswer = 'j';

// Examples: "hi" becomes "shi", true "b1", -5 "i-5", an unsigned 7 "u7", and 1.5 "j1.5". The
// string case copies between begin and end, so embedded NULs stay.
std::string AnswerText(const Json::Value& data) {
  switch (data.type()) {
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      data.getString(&begin, &end);
      std::string text;
      text.reserve(static_cast<std::size_t>(end - begin) + 1);
      text += kTextAnswer;
      text.append(begin, end);
      return text;
    }
    case Json::booleanValue:
      return std::string(1, kFlagAnswer) + (data.asBool() ? '1' : '0');
    case Json::intValue:
      return kIntAnswer + std::to_string(data.asLargestInt());
    case Json::uintValue:
      return kUintAnswer + std::to_string(data.asLargestUInt());
    default: {
      // Settings fixed once: a builder's are a JSON object filled member by member.
      static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder settings;
        settings["indentation"] = "";
        // Seventeen digits let a double read back as the same value.
        settings["precision"] = 17;
        return settings;
      }();
      return kJsonAnswer + Json::writeString(builder, data);
    }
  }
}

// Empty text gives null. After 'b', anything but '1' reads false; a number that from_chars cannot
// read stays 0. An unknown kind letter is parsed as JSON from the second character, and a parse
// failure gives null.
Json::Value AnswerValue(const std::string& text) {
  if (text.empty()) return Json::Value();
  const char* begin = text.data() + 1;
  const char* end = text.data() + text.size();
  switch (text[0]) {
    case kTextAnswer:
      return Json::Value(begin, end);
    case kFlagAnswer:
      return Json::Value(text.size() > 1 && text[1] == '1');
    case kIntAnswer: {
      Json::LargestInt value = 0;
      std::from_chars(begin, end, value);
      return Json::Value(value);
    }
    case kUintAnswer: {
      Json::LargestUInt value = 0;
      std::from_chars(begin, end, value);
      return Json::Value(value);
    }
    default: {
      static const Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      Json::Value value;
      if (!reader->parse(begin, end, &value, nullptr)) return Json::Value();
      return value;
    }
  }
}

}  // namespace

std::string CallSemaphoreName(int browserId) {
  // The browser id follows the app id directly, with no separator.
  return kSemaphorePrefix + ProcessSettings().app_id + std::to_string(browserId);
}

bool CreateCallSemaphore(int browserId) {
  return SemaphoreOf(browserId, Mode::kOpenOrCreate) != nullptr;
}

NamedSemaphore::WaitResult WaitCallSemaphore(int browserId, std::chrono::milliseconds timeout) {
  // Waiting may create the semaphore, so a waiter can come before the side that releases it.
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  if (!semaphore) return NamedSemaphore::WaitResult::kFailed;
  return semaphore->Wait(timeout);
}

NamedSemaphore::WaitResult WaitCallSemaphoreUntil(int browserId,
                                                  std::chrono::steady_clock::time_point deadline) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  if (!semaphore) return NamedSemaphore::WaitResult::kFailed;
  return semaphore->WaitUntil(deadline);
}

bool TakeCallSemaphoreWithin(int browserId, std::chrono::microseconds spin) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  // False when there is no semaphore, as well as when none was taken in time.
  return semaphore && semaphore->TakeWithin(spin);
}

void ReleaseCallSemaphore(int browserId, std::uint64_t sequence) {
  // Only an existing semaphore is released, so a release for a browser nobody opened creates
  // nothing.
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenExisting);
  if (!semaphore) return;
  if (sequence != 0) {
    // A call nobody awaits any more is not marked: a caller woken by its release looks, finds
    // its own call unanswered and waits on.
    if (std::shared_ptr<AnswerSlot> slot = SlotOf(browserId, AnswerSlot::OpenMode::kOpenExisting)) {
      // The mark is made before the release, so the caller that wakes already finds its call
      // answered.
      slot->MarkAnswered(sequence);
    }
  }
  semaphore->Release();
}

void ExpectCallAnswer(int browserId, std::uint64_t sequence) {
  // Sequence 0 takes no slot; its answer goes to the reply store instead (see FileCallAnswer).
  if (sequence == 0) return;
  if (std::shared_ptr<AnswerSlot> slot = SlotOf(browserId, AnswerSlot::OpenMode::kOpenOrCreate)) {
    slot->Expect(sequence);
  }
}

std::optional<Json::Value> TakeCallAnswer(int browserId, std::uint64_t sequence) {
  std::shared_ptr<AnswerSlot> slot = SlotOf(browserId, AnswerSlot::OpenMode::kOpenExisting);
  if (!slot) return std::nullopt;
  AnswerSlot::Answer answer = slot->Take(sequence);
  // Unanswered gives nullopt; answered with nothing filed gives a null value, which a caller can
  // tell apart from it.
  if (!answer.answered) return std::nullopt;
  return answer.filed ? AnswerValue(answer.text) : Json::Value();
}

void GiveUpCallAnswer(int browserId, std::uint64_t sequence) {
  if (std::shared_ptr<AnswerSlot> slot = SlotOf(browserId, AnswerSlot::OpenMode::kOpenExisting)) {
    slot->GiveUp(sequence);
  }
}

Json::Value FiledCallAnswer(int browserId, std::uint64_t sequence) {
  std::shared_ptr<AnswerSlot> slot = SlotOf(browserId, AnswerSlot::OpenMode::kOpenExisting);
  std::string text;
  // Null when there is no slot or nothing is filed under this sequence.
  if (!slot || !slot->Filed(sequence, text)) return Json::Value();
  return AnswerValue(text);
}

bool FileCallAnswer(int browserId, std::uint64_t sequence, const std::string& baseKey,
                    const Json::Value& data) {
  // A null answer is refused, since a null value already means "answered without data" to the
  // reader.
  if (data.isNull()) return false;
  if (sequence == 0) {
    Json::Value answer(Json::objectValue);
    answer["data"] = data;
    // Same "data" wrapping as the other reply-store records.
    return ReplyStorePut(baseKey, answer);
  }
  std::shared_ptr<AnswerSlot> slot = SlotOf(browserId, AnswerSlot::OpenMode::kOpenExisting);
  // The slot must already exist, as made by ExpectCallAnswer; the answering side does not create
  // one.
  return slot && slot->File(sequence, AnswerText(data));
}

int DrainCallSemaphore(int browserId) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  // The count Drain reports, or 0 without a semaphore.
  return semaphore ? semaphore->Drain() : 0;
}

void CloseCallSemaphore(int browserId) {
  // Only this process's cached handles go; the named objects stay for other processes.
  WithSharedState([&](SharedStateObjects& state) {
    state.slots.erase(browserId);
    return state.semaphores.erase(browserId);
  });
}

void RemoveCallSemaphore(int browserId) {
  WithSharedState([&](SharedStateObjects& state) {
    state.semaphores.erase(browserId);
    state.slots.erase(browserId);
    // Unlinking the names means a later kOpenOrCreate makes fresh objects.
    AnswerSlot::Unlink(CallSlotPosixName(state.appId, browserId));
    return NamedSemaphore::Unlink(CallSemaphorePosixName(state.appId, browserId));
  });
}

bool HostProcessAlive() {
  const std::string& id = HostInstanceId();
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), pid);
  // The instance id is read as a process id. Text that is not a whole positive number counts as
  // alive.
  if (error != std::errc() || end != id.data() + id.size() || pid <= 0) return true;
  // A process of another user still exists when the signal is refused.
  return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace duvo3
