/*
 * Tests how application object names are made, and the instance lease that counts the live
 * processes of one application id. The first process to acquire the lease removes what a dead run
 * left; only the last one to leave unlinks the objects and the users file. A killed holder does
 * not count as live. A single-instance lock admits one holder per id and refuses a link in its
 * file's place. A global environment is registered at static initialisation, before any test runs,
 * and every app id carries the pid so that concurrent runs stay apart.
 */
#include "platform/shm/instance_lease.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/shm/holding_child.h"
#include "platform/shm/object_names.h"
#include "platform/shm/shared_segment.h"
#include "platform/shm/private_lock_folder.h"

namespace duvo3 {
namespace {

// gtest takes ownership of the environment and runs its SetUp before the first test. The returned
// pointer is kept only so the call runs at static initialisation.
const auto* const kLockFolder = ::testing::AddGlobalTestEnvironment(new PrivateLockFolder);

// The counter gives each call in one process its own id, so tests never share objects.
std::string UniqueAppId() {
  static int counter = 0;
  return "lease-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Names begin with '/', so joining the name to "/dev/shm" gives the object's file.
bool ShmExists(const std::string& name) { return access(("/dev/shm" + name).c_str(), F_OK) == 0; }
bool SemExists(const std::string& name) {
  return access(("/dev/shm/sem." + name.substr(1)).c_str(), F_OK) == 0;
}

TEST(ObjectNamesTest, NamesCarryUserAndHashNotTheRawId) {
  // The id contains a space, a slash and "..", none of which may appear in the name as written.
  const std::string name = AppObjectName("my app/../id", "reg");
  EXPECT_EQ(name.find("my app"), std::string::npos);
  EXPECT_EQ(name.find('/', 1), std::string::npos);
  // rfind(..., 0) == 0 checks for a prefix: the name starts with "/duvo3-", the effective uid,
  // then "-".
  EXPECT_EQ(name.rfind("/duvo3-" + std::to_string(geteuid()) + "-", 0), 0u);
  EXPECT_NE(AppObjectName("A", "reg"), AppObjectName("B", "reg"));
  EXPECT_EQ(AppObjectName("A", "reg"), AppObjectName("A", "reg"));
}

TEST(InstanceLeaseTest, FirstInstanceResetsWhatADeadRunLeft) {
  const std::string appId = UniqueAppId();
  const std::string segment = AppObjectName(appId, "reg");
  const std::string semaphore = AppObjectName(appId, "sem7");
  const std::string otherApp = AppObjectName(UniqueAppId(), "reg");
  // Leftovers of a dead run: a segment and a semaphore (count 1) for this id, and a segment for
  // another id that must survive.
  ASSERT_TRUE(SharedSegment::Open(segment, 16, SharedSegment::OpenMode::kOpenOrCreate));
  ASSERT_TRUE(SharedSegment::Open(otherApp, 16, SharedSegment::OpenMode::kOpenOrCreate));
  sem_t* sem = sem_open(semaphore.c_str(), O_CREAT, 0600, 1u);
  ASSERT_NE(sem, SEM_FAILED);
  sem_close(sem);

  auto lease = InstanceLease::Acquire(appId);
  ASSERT_TRUE(lease);
  EXPECT_TRUE(lease->first());
  EXPECT_FALSE(ShmExists(segment));
  EXPECT_FALSE(SemExists(semaphore));
  EXPECT_TRUE(ShmExists(otherApp));  // another application's objects stay
  SharedSegment::Unlink(otherApp);
}

TEST(InstanceLeaseTest, OnlyTheLastInstanceUnlinks) {
  const std::string appId = UniqueAppId();
  const std::string segment = AppObjectName(appId, "reg");
  auto lease = InstanceLease::Acquire(appId);
  ASSERT_TRUE(lease);
  // Asserted so that the test stops if a live instance of this id already existed.
  ASSERT_TRUE(lease->first());
  ASSERT_TRUE(SharedSegment::Open(segment, 16, SharedSegment::OpenMode::kOpenOrCreate));

  // A second live process neither resets on joining nor unlinks on leaving.
  const pid_t child = fork();
  if (child == 0) {
    lease->Abandon();
    auto own = InstanceLease::Acquire(appId);
    const bool ok = own && !own->first() && ShmExists(segment);
    // The child leaves, but the parent is still live, so the segment must stay.
    own.reset();
    _exit(ok && ShmExists(segment) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ShmExists(segment));

  // The parent is now the last instance: leaving unlinks the segment and removes the id's users
  // file.
  lease.reset();
  EXPECT_FALSE(ShmExists(segment));
  EXPECT_NE(access((PrivateFolder() + "/" + AppObjectPrefix(appId) + ".users").c_str(), F_OK), 0);
}

TEST(InstanceLeaseTest, KilledInstanceDoesNotCountAsLive) {
  const std::string appId = UniqueAppId();
  // Returns the child's pid once its Acquire succeeded. The child also creates a segment for the
  // next instance to find.
  const pid_t child = StartHoldingChild([&appId] {
    auto lease = InstanceLease::Acquire(appId);
    SharedSegment::Open(AppObjectName(appId, "reg"), 16, SharedSegment::OpenMode::kOpenOrCreate);
    return lease;
  });
  ASSERT_GT(child, 0);
  // SIGKILL gives the lease no chance to leave. The child is reaped before the next Acquire.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);

  auto lease = InstanceLease::Acquire(appId);
  ASSERT_TRUE(lease);
  // The killed holder is not counted, so this acquire is first and resets the segment it left.
  EXPECT_TRUE(lease->first());
  EXPECT_FALSE(ShmExists(AppObjectName(appId, "reg")));
}

}  // namespace
}  // namespace duvo3

namespace duvo3 {
namespace {

// Of several starts at the same moment exactly one holds the lock; once it lets go (or its
// process ends) the next start gets it. The lock file is private to the user and never
// followed through a link.
TEST(SingleInstanceLockTest, OneHolderAtATime) {
  const std::string appId = "single-" + std::to_string(getpid());
  // Starts true so the test sees TryAcquire clear it.
  bool busy = true;
  auto first = SingleInstanceLock::TryAcquire(appId, busy);
  ASSERT_TRUE(first);
  EXPECT_FALSE(busy);
  // A second try fails even in the holder's own process, and busy tells contention apart from
  // refusal.
  EXPECT_FALSE(SingleInstanceLock::TryAcquire(appId, busy));
  EXPECT_TRUE(busy);
  EXPECT_TRUE(SingleInstanceLock::TryAcquire(appId + "-other", busy)) << "another application";

  const std::string file = PrivateFolder() + "/" + AppObjectPrefix(appId) + ".single";
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  first.reset();
  EXPECT_TRUE(SingleInstanceLock::TryAcquire(appId, busy));

  // A link in the lock file's place is refused, not followed.
  const std::string linked = "single-link-" + std::to_string(getpid());
  const std::string linkPath = PrivateFolder() + "/" + AppObjectPrefix(linked) + ".single";
  ASSERT_EQ(symlink("/tmp/duvo3-single-target-never", linkPath.c_str()), 0);
  EXPECT_FALSE(SingleInstanceLock::TryAcquire(linked, busy));
  EXPECT_FALSE(busy);
  unlink(linkPath.c_str());
}

}  // namespace
}  // namespace duvo3
