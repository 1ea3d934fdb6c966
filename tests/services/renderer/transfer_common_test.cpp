#include "services/renderer/transfer_common.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "lib/base/scoped_environment.h"
#include "lib/base/temp_folder.h"
#include "services/support/transfer_server.h"

namespace duvo3 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A lock name of this test run alone, so parallel runs and real transfers stay apart.
std::string TestLockName(const char* what) {
  return std::string("TransferLockTest-") + what + "-" + std::to_string(getpid());
}

TEST(NamedTransferLockTest, SecondHolderWaitsForTheFirstToLetGo) {
  std::string name = TestLockName("wait");
  std::atomic<bool> firstHeld{false};
  std::thread first([&] {
    NamedTransferLock lock(name, 0ms);
    firstHeld = lock.held();
    std::this_thread::sleep_for(300ms);
  });
  while (!firstHeld) std::this_thread::sleep_for(5ms);
  auto begun = Clock::now();
  NamedTransferLock second(name, 3000ms);
  auto waited = Clock::now() - begun;
  first.join();
  EXPECT_TRUE(second.held());
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 2500ms);
}

TEST(NamedTransferLockTest, TimeOutGoesOnWithoutTheLock) {
  std::string name = TestLockName("timeout");
  NamedTransferLock first(name, 0ms);
  ASSERT_TRUE(first.held());
  auto begun = Clock::now();
  NamedTransferLock second(name, 250ms);
  auto waited = Clock::now() - begun;
  EXPECT_FALSE(second.held());
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 2000ms);
}

TEST(NamedTransferLockTest, OtherProcessesShareItAndADeadHoldersLockIsFree) {
  std::string name = TestLockName("dead");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedTransferLock lock(name, 0ms);
    char held = lock.held() ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    pause();  // killed while it holds the lock
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  {
    NamedTransferLock blocked(name, 100ms);
    EXPECT_FALSE(blocked.held());
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  auto begun = Clock::now();
  NamedTransferLock after(name, 3000ms);
  EXPECT_TRUE(after.held());
  EXPECT_LT(Clock::now() - begun, 1000ms);
  close(ready[0]);
  close(ready[1]);
}

// The lock file lives in the private folder and a link in its place is never followed: the
// holder goes on at once without the lock and creates nothing where the link points.
TEST(NamedTransferLockTest, LivesInThePrivateFolderAndNeverFollowsALink) {
  testing::TempFolder runtime;  // made closed to others, as a runtime folder is
  ScopedEnvironment environment;
  environment.Set("XDG_RUNTIME_DIR", runtime.path());
  {
    NamedTransferLock lock(TestLockName("placed"), 0ms);
    EXPECT_TRUE(lock.held());
  }
  EXPECT_EQ(access((runtime / ("duvo3-" + TestLockName("placed") + ".lock")).c_str(), F_OK), 0);

  const std::string name = TestLockName("linked");
  const std::string target = runtime / "target";
  ASSERT_EQ(symlink(target.c_str(), (runtime / ("duvo3-" + name + ".lock")).c_str()), 0);
  const auto begun = Clock::now();
  NamedTransferLock lock(name, 3000ms);
  EXPECT_FALSE(lock.held());
  EXPECT_LT(Clock::now() - begun, 1000ms);
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "a file was made through the link";
}

// Runs the default main context until `done` or a few seconds have passed.
void RunMainContextUntil(const std::function<bool()>& done) {
  auto deadline = Clock::now() + 5s;
  while (!done() && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(PostToScriptThreadTest, RunsLaterOnTheMainContextsThread) {
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::thread::id ranOn;
  std::thread worker([&] {
    PostToScriptThread([&] {
      ranOn = std::this_thread::get_id();
      ++ran;
    });
  });
  worker.join();
  // Posted from the script thread itself it still waits for the loop.
  PostToScriptThread([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  RunMainContextUntil([&] { return ran == 2; });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(ranOn, mainThread);
  g_main_context_release(g_main_context_default());
}

// TLS checking against a self-signed server: refused unless trusted (peer) and named (host),
// and all of it off with the installation's switch.
TEST(ApplyTransferTlsTest, VerifiesPeerAndHostUnlessTheSwitchIsOn) {
  testing::TempFolder folder;
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(folder.path()));
  testing::TransferServer server(folder / "cert.pem", folder / "key.pem");
  struct Case {
    const char* name;
    bool ignoreSwitch;
    bool trustCertificate;
    const char* host;  // the name the request uses; the certificate names 127.0.0.1
    CURLcode expected;
  } cases[] = {
      {"untrusted peer", false, false, "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION},
      {"trusted peer, wrong host name", false, true, "other.test", CURLE_PEER_FAILED_VERIFICATION},
      {"trusted peer, right host name", false, true, "127.0.0.1", CURLE_OK},
      {"switch on, untrusted peer, wrong name", true, false, "other.test", CURLE_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTransfersIgnoreCertificateErrors(c.ignoreSwitch);
    CURL* handle = curl_easy_init();
    std::string port = std::to_string(server.port());
    std::string url = std::string("https://") + c.host + ":" + port + "/file?size=10";
    curl_slist* resolve = curl_slist_append(nullptr, ("other.test:" + port + ":127.0.0.1").c_str());
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve);
    std::string caFile = folder / "cert.pem";
    if (c.trustCertificate) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION,
                     +[](char*, size_t size, size_t count, void*) -> size_t { return size * count; });
    ApplyTransferTls(handle);
    EXPECT_EQ(curl_easy_perform(handle), c.expected);
    curl_easy_cleanup(handle);
    curl_slist_free_all(resolve);
  }
  SetTransfersIgnoreCertificateErrors(false);
}

}  // namespace
}  // namespace duvo3
