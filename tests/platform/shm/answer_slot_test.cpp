#include "platform/shm/answer_slot.h"

#include <sys/stat.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

std::string UniqueName() {
  static int counter = 0;
  return "/duvo3-test-" + std::to_string(getpid()) + "-slot-" + std::to_string(++counter);
}

class AnswerSlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    caller_ = AnswerSlot::Open(name_, AnswerSlot::OpenMode::kOpenOrCreate);
    answerer_ = AnswerSlot::Open(name_, AnswerSlot::OpenMode::kOpenExisting);
    ASSERT_TRUE(caller_ && answerer_);
  }
  void TearDown() override { AnswerSlot::Unlink(name_); }

  std::string name_ = UniqueName();
  // Two mappings of one slot, as the caller's and the answering process have.
  std::unique_ptr<AnswerSlot> caller_;
  std::unique_ptr<AnswerSlot> answerer_;
};

// The slot's rules, step by step: only the awaited call is filed and marked, the caller takes
// an answer only once it is marked, once, and nothing reaches a call given up.
TEST_F(AnswerSlotTest, OnlyTheAwaitedCallIsAnsweredAndTakenOnce) {
  enum Op { kExpect, kGiveUp, kFile, kMark, kTake };
  struct Step {
    Op op;
    std::uint64_t sequence;
    const char* text;  // kFile: what is filed; kTake: what is taken (null: no text)
    bool result;       // kFile / kMark: accepted; kTake: answered
  };
  const std::vector<Step> steps = {
      // Nothing awaited yet: nothing is accepted.
      {kFile, 5, "early", false},
      {kMark, 5, nullptr, false},
      {kExpect, 5, nullptr, true},
      {kTake, 5, nullptr, false},
      // A late answer of an earlier call is refused.
      {kFile, 4, "late", false},
      {kMark, 4, nullptr, false},
      // Filed is not yet answered.
      {kFile, 5, "five", true},
      {kTake, 5, nullptr, false},
      {kMark, 5, nullptr, true},
      {kTake, 4, nullptr, false},
      {kTake, 5, "five", true},
      // Taken once: the slot awaits nothing more.
      {kTake, 5, nullptr, false},
      {kFile, 5, "again", false},
      // Answered without a text.
      {kExpect, 6, nullptr, true},
      {kMark, 6, nullptr, true},
      {kTake, 6, nullptr, true},
      // Given up: what comes after is refused.
      {kExpect, 7, nullptr, true},
      {kGiveUp, 7, nullptr, true},
      {kFile, 7, "too late", false},
      {kMark, 7, nullptr, false},
      {kTake, 7, nullptr, false},
      // A new call forgets what an abandoned one left.
      {kExpect, 8, nullptr, true},
      {kFile, 8, "eight", true},
      {kExpect, 9, nullptr, true},
      {kMark, 9, nullptr, true},
      {kTake, 9, nullptr, true},
      // The same call filed twice keeps the last, a shorter text whole.
      {kExpect, 10, nullptr, true},
      {kFile, 10, "a longer first text", true},
      {kFile, 10, "short", true},
      {kMark, 10, nullptr, true},
      {kTake, 10, "short", true},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    switch (step.op) {
      case kExpect:
        EXPECT_TRUE(caller_->Expect(step.sequence));
        break;
      case kGiveUp:
        caller_->GiveUp(step.sequence);
        break;
      case kFile:
        EXPECT_EQ(answerer_->File(step.sequence, step.text), step.result);
        break;
      case kMark:
        EXPECT_EQ(answerer_->MarkAnswered(step.sequence), step.result);
        break;
      case kTake: {
        const AnswerSlot::Answer answer = caller_->Take(step.sequence);
        EXPECT_EQ(answer.answered, step.result);
        EXPECT_EQ(answer.filed, step.text != nullptr);
        if (step.text != nullptr) EXPECT_EQ(answer.text, step.text);
        break;
      }
    }
  }
}

// Answers far beyond the first room, filed through one mapping, are read whole through
// another, as they grow and shrink again; bytes of every value pass.
TEST_F(AnswerSlotTest, BigAnswersGrowTheRoomAndArriveWhole) {
  std::uint64_t sequence = 100;
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{10}, std::size_t{3} << 20, std::size_t{4096}}) {
    SCOPED_TRACE(size);
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 31 + size) & 0xff);
    ++sequence;
    ASSERT_TRUE(caller_->Expect(sequence));
    ASSERT_TRUE(answerer_->File(sequence, text));
    ASSERT_TRUE(answerer_->MarkAnswered(sequence));
    const AnswerSlot::Answer answer = caller_->Take(sequence);
    ASSERT_TRUE(answer.answered && answer.filed);
    EXPECT_TRUE(answer.text == text);
  }
  // A mapping opened after the growth reads the grown slot too.
  auto late = AnswerSlot::Open(name_, AnswerSlot::OpenMode::kOpenExisting);
  ASSERT_TRUE(late);
  ASSERT_TRUE(late->Expect(++sequence));
  const std::string big(2 << 20, 'b');
  ASSERT_TRUE(answerer_->File(sequence, big));
  std::string filed;
  ASSERT_TRUE(late->Filed(sequence, filed));
  EXPECT_TRUE(filed == big);
}

// A slot that is missing, or that another user could read, is never used.
TEST_F(AnswerSlotTest, MissingOrOpenToOthersIsRefused) {
  EXPECT_FALSE(AnswerSlot::Open(UniqueName(), AnswerSlot::OpenMode::kOpenExisting));
  const std::string open = UniqueName();
  const int fd = shm_open(open.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  fchmod(fd, 0644);
  ASSERT_EQ(ftruncate(fd, 1 << 16), 0);
  close(fd);
  EXPECT_FALSE(AnswerSlot::Open(open, AnswerSlot::OpenMode::kOpenOrCreate));
  EXPECT_FALSE(AnswerSlot::Open(open, AnswerSlot::OpenMode::kOpenExisting));
  AnswerSlot::Unlink(open);
}

}  // namespace
}  // namespace duvo3
