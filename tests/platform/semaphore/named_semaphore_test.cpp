/*
 * Tests a named semaphore shared by name across processes, whose count is held at one at most.
 * Each test gets a name unique to its process and fixture object, and TearDown unlinks it. A
 * second handle in the same process or a forked child opens the name with kOpenExisting, while the
 * first uses kOpenOrCreate. The cases cover the mode of the backing file, refusing another user's
 * semaphore, zero-length waits, a signal arriving during a wait, and releases coming from another
 * process.
 */
#include "platform/semaphore/named_semaphore.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lib/base/private_folder.h"
#include "platform/shm/object_names.h"

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Mode = NamedSemaphore::OpenMode;
using Result = NamedSemaphore::WaitResult;

// name_ is set by the lambda once per fixture object, so each test gets the next counter value.
// The name starts with '/', as sem_open names do.
class SemaphoreTest : public ::testing::Test {
 protected:
  void TearDown() override { NamedSemaphore::Unlink(name_); }
  std::string name_ = [] {
    static int counter = 0;
    // The pid keeps test binaries that run at once from sharing a name.
    return "/duvo3-test-" + std::to_string(getpid()) + "-sem" + std::to_string(++counter);
  }();
};

TEST_F(SemaphoreTest, CountNeverExceedsOne) {
  EXPECT_FALSE(NamedSemaphore::Open(name_, Mode::kOpenExisting));
  auto semaphore = NamedSemaphore::Open(name_, Mode::kOpenOrCreate);
  ASSERT_TRUE(semaphore);
  struct stat info;
  // On Linux, named semaphores are files in /dev/shm named "sem." followed by the name without its
  // leading slash.
  ASSERT_EQ(stat(("/dev/shm/sem." + name_.substr(1)).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(semaphore->Value(), 0);

  auto other = NamedSemaphore::Open(name_, Mode::kOpenExisting);
  ASSERT_TRUE(other);
  EXPECT_TRUE(semaphore->Release());
  // The second release finds the count already at one: it still reports success, and the value
  // stays 1, not 2.
  EXPECT_TRUE(other->Release());
  EXPECT_EQ(semaphore->Value(), 1);
  // A zero timeout only polls: the first call takes the one pending release, and the second finds
  // none.
  EXPECT_EQ(semaphore->Wait(milliseconds(0)), Result::kSignalled);
  EXPECT_EQ(semaphore->Wait(milliseconds(0)), Result::kTimedOut);
}

// A semaphore that another user made under our name is never used; the refusal names it and
// its owner.
TEST_F(SemaphoreTest, AnotherUsersSemaphoreIsRefusedByName) {
  // The semaphore is made directly with sem_open, and O_EXCL, so that NamedSemaphore finds one it
  // did not make.
  sem_t* taken = sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, 0u);
  ASSERT_NE(taken, SEM_FAILED);
  sem_close(taken);
  const std::string file = "/dev/shm/sem." + name_.substr(1);
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0) << "needs root";
  // Clears any earlier refusal text, so the text checked afterwards is the one this Open leaves.
  TakeObjectRefusal();
  EXPECT_FALSE(NamedSemaphore::Open(name_, Mode::kOpenOrCreate));
  EXPECT_EQ(TakeObjectRefusal(), file + " belongs to " + UserText(65534));
}

TEST_F(SemaphoreTest, DrainTakesWhatIsPending) {
  auto semaphore = NamedSemaphore::Open(name_, Mode::kOpenOrCreate);
  ASSERT_TRUE(semaphore);
  // Drain returns how many releases it took: 0 when none are pending.
  EXPECT_EQ(semaphore->Drain(), 0);
  semaphore->Release();
  EXPECT_EQ(semaphore->Drain(), 1);
  EXPECT_EQ(semaphore->Value(), 0);
}

void IgnoreSignal(int) {}

TEST_F(SemaphoreTest, SignalDuringWaitDoesNotShortenIt) {
  auto semaphore = NamedSemaphore::Open(name_, Mode::kOpenOrCreate);
  ASSERT_TRUE(semaphore);
  struct sigaction action = {};
  action.sa_handler = IgnoreSignal;  // no SA_RESTART: the wait sees EINTR
  struct sigaction previous;
  // The old disposition is saved so it can be restored once the test is done.
  sigaction(SIGUSR1, &action, &previous);
  // The signal is aimed at this thread, the one that waits, rather than at the process.
  const pthread_t waiter = pthread_self();
  std::thread interrupter([waiter] {
    std::this_thread::sleep_for(milliseconds(50));
    pthread_kill(waiter, SIGUSR1);
  });
  const auto start = Clock::now();
  EXPECT_EQ(semaphore->Wait(milliseconds(200)), Result::kTimedOut);
  // Allows 5 ms below the 200 ms timeout.
  EXPECT_GE(Clock::now() - start, milliseconds(195));
  // Joined before the handler is restored, so SIGUSR1 cannot arrive under its default action,
  // which ends the process.
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(SemaphoreTest, ReleaseInOneProcessEndsWaitInAnother) {
  auto semaphore = NamedSemaphore::Open(name_, Mode::kOpenOrCreate);
  ASSERT_TRUE(semaphore);
  const pid_t child = fork();
  if (child == 0) {
    auto own = NamedSemaphore::Open(name_, Mode::kOpenExisting);
    _exit(own && own->Wait(milliseconds(2000)) == Result::kSignalled ? 0 : 1);
  }
  // If the release comes before the child starts waiting, the count still holds it, so the child's
  // wait succeeds either way.
  std::this_thread::sleep_for(milliseconds(20));
  semaphore->Release();
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The caller's look before it sleeps: it takes a release that is there or comes from another
// process while it looks, takes it only once, and gives up empty-handed when none comes.
TEST_F(SemaphoreTest, TakeWithinTakesOneReleaseThatIsThereOrComes) {
  auto semaphore = NamedSemaphore::Open(name_, Mode::kOpenOrCreate);
  ASSERT_TRUE(semaphore);
  // With nothing pending, a zero duration and a short one both come back false.
  EXPECT_FALSE(semaphore->TakeWithin(std::chrono::microseconds(0)));
  EXPECT_FALSE(semaphore->TakeWithin(std::chrono::microseconds(200)));

  semaphore->Release();
  EXPECT_TRUE(semaphore->TakeWithin(std::chrono::microseconds(0)));
  EXPECT_EQ(semaphore->Value(), 0);
  EXPECT_FALSE(semaphore->TakeWithin(std::chrono::microseconds(200)));

  // Released by another process while this one looks (for up to a minute: the child may be
  // slow to start on a busy machine).
  const pid_t child = fork();
  if (child == 0) {
    auto own = NamedSemaphore::Open(name_, Mode::kOpenExisting);
    _exit(own && own->Release() ? 0 : 1);
  }
  EXPECT_TRUE(semaphore->TakeWithin(std::chrono::seconds(60)));
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A count of zero shows the child's release was taken, not left pending.
  EXPECT_EQ(semaphore->Value(), 0);
}

}  // namespace
}  // namespace duvo3
