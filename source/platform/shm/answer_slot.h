// The answer to a browser's waiting call, in a named POSIX shared-memory object of its own.
//
// A browser makes one waiting call at a time, so one slot per browser is enough: the caller
// says which call it awaits (its sequence number) before it sends, the answering process files
// the answer's text and marks the call answered, and the caller takes both once woken. Whatever
// is filed or marked for another sequence number (a call whose caller gave up) is refused, so a
// late answer never reads as the answer to a later call and never overwrites it.
//
// Layout: one page of header (a robust process-shared mutex and the slot's state), then the
// text, whose room grows with the largest answer filed. The header stays mapped where it is,
// since a robust mutex must not move while it is held; the text's mapping is made again when
// another process has grown it.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace duvo3 {

class AnswerSlot {
 public:
  enum class OpenMode { kOpenExisting, kOpenOrCreate };

  // What Take found for a call.
  struct Answer {
    bool answered = false;  // the call was marked answered
    bool filed = false;     // ... with a text (filed before the mark)
    std::string text;
  };

  // `name` as for shm_open ("/..."). A slot made here is mode 0600 and awaits nothing. Null
  // when it is missing (kOpenExisting), belongs to another user, is readable by others, has
  // another layout, or cannot be made.
  static std::unique_ptr<AnswerSlot> Open(const std::string& name, OpenMode mode);
  static bool Unlink(const std::string& name);

  ~AnswerSlot();
  AnswerSlot(const AnswerSlot&) = delete;
  AnswerSlot& operator=(const AnswerSlot&) = delete;

  // The caller's side. Awaits call `sequence` (not 0) from now on, forgetting what an earlier
  // call left; false when the slot could not be locked.
  bool Expect(std::uint64_t sequence);
  // The answer to call `sequence`; once it is marked answered the slot awaits nothing more.
  Answer Take(std::uint64_t sequence);
  // The call is given up: an answer that comes now is refused.
  void GiveUp(std::uint64_t sequence);
  // The text filed for call `sequence` so far, marked answered or not, left in place; false
  // when there is none.
  bool Filed(std::uint64_t sequence, std::string& text);

  // The answering side. Files the answer's text for call `sequence`; false (nothing stored)
  // when the slot does not await that call or the text cannot be stored.
  bool File(std::uint64_t sequence, std::string_view text);
  // Marks call `sequence` answered (with or without a filed text); false when the slot does
  // not await it, so nobody needs to be woken.
  bool MarkAnswered(std::uint64_t sequence);

  const std::string& Name() const { return name_; }

 private:
  struct Header;
  class Locked;
  AnswerSlot(std::string name, int fd, Header* header);
  // Maps at least the text room the header names; needs the lock.
  bool MapText();
  // Makes room for `size` bytes of text; needs the lock.
  bool Grow(std::size_t size);

  std::string name_;
  int fd_;
  Header* header_;
  char* text_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace duvo3
