// The engine's data folders (cookies, the cache, HSTS data) are the user's alone.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "engine/web_context.h"

namespace duvo3 {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The application's folder as an earlier run left it (open to others, a cookie file inside)
// is closed at start; the separate context's folder beside it is made closed.
TEST(DataFolderTest, ContextFoldersAreClosedToOtherUsers) {
  setenv("GDK_BACKEND", "x11", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  char pattern[] = "/tmp/duvo3-data-folder-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string scratch = pattern;
  const std::string data = scratch + "/data";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  ASSERT_EQ(chmod(data.c_str(), 0755), 0);
  std::ofstream(data + "/cookies.sqlite") << "cookies";

  WebContextOptions options;
  options.dataFolder = data;
  options.extensionsFolder = scratch + "/no-extensions";
  ASSERT_TRUE(WebContext::Initialize(options));
  EXPECT_EQ(ModeOf(data), 0700u);

  options.dataFolder = data + "/ie";
  ASSERT_TRUE(WebContext::Initialize(options, ContextKind::kSeparate));
  EXPECT_EQ(ModeOf(data + "/ie"), 0700u);

  WebContext::Shutdown();
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
}

// The modes of what stands below `folder` that others may reach and use (group or other bits
// set, below folders they may enter), one line each.
std::string OpenToOthers(const std::string& folder) {
  std::string open;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    struct stat info;
    if (lstat(entry->path().c_str(), &info) != 0 || S_ISLNK(info.st_mode)) continue;
    if (S_ISDIR(info.st_mode) && (info.st_mode & 011) == 0) entry.disable_recursion_pending();
    if ((info.st_mode & 077) != 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
      open += entry->path().string() + " " + mode + "\n";
    }
  }
  return open;
}

// The umask of this process as the kernel tells it, read without changing it.
std::string UmaskNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
  }
  return "none";
}

// Every umask that the process had while it runs, other than `usual`, as another thread of
// it saw them.
class UmaskWatch {
 public:
  explicit UmaskWatch(std::string usual) : usual_(std::move(usual)) {
    watcher_ = std::thread([this] {
      while (!stop_.load()) {
        const std::string now = UmaskNow();
        if (now != usual_) {
          std::lock_guard<std::mutex> lock(mutex_);
          seen_.insert(now);
        }
      }
    });
  }
  ~UmaskWatch() { Stop(); }
  std::set<std::string> Stop() {
    stop_.store(true);
    if (watcher_.joinable()) watcher_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  std::string usual_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::set<std::string> seen_;
  std::thread watcher_;
};

// A folder that the application named (its own folder, say, which other users of an
// application installed for everyone use too) keeps its mode; what the engine's network
// process writes into it (the cookie database here) is this user's alone, while the host's
// other threads make their files with the user's umask all along.
TEST(DataFolderTest, ANamedFolderKeepsItsModeAndGetsPrivateFiles) {
  setenv("GDK_BACKEND", "x11", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  const mode_t umaskBefore = umask(022);  // the usual one, under which files are readable
  char pattern[] = "/tmp/duvo3-data-folder-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string scratch = pattern;
  const std::string named = scratch + "/app";
  ASSERT_EQ(mkdir(named.c_str(), 0755), 0);
  // The page icons' folder as an earlier run left it.
  ASSERT_EQ(mkdir((named + "/icondatabase").c_str(), 0755), 0);

  WebContextOptions options;
  options.dataFolder = named;
  options.dataFolderNamed = true;
  options.extensionsFolder = scratch + "/no-extensions";
  ASSERT_EQ(UmaskNow(), "0022");
  UmaskWatch watch("0022");
  ASSERT_TRUE(WebContext::Initialize(options));
  EXPECT_EQ(watch.Stop(), std::set<std::string>()) << "the host's umask changed";
  EXPECT_EQ(ModeOf(named), 0755u);

  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
      webkit_web_context_get_website_data_manager(WebContext::Get()));
  webkit_cookie_manager_set_persistent_storage(cookies, (named + "/cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  SoupCookie* cookie = soup_cookie_new("name", "value", "example.com", "/", 3600);
  bool added = false;
  webkit_cookie_manager_add_cookie(
      cookies, cookie, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        *static_cast<bool*>(data) =
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
      },
      &added);
  soup_cookie_free(cookie);
  const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!added && g_get_monotonic_time() < until) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  ASSERT_TRUE(added) << "the engine stored no cookie";
  struct stat info;
  ASSERT_EQ(stat((named + "/cookies.sqlite").c_str(), &info), 0);
  EXPECT_EQ(OpenToOthers(named), "");
  EXPECT_EQ(ModeOf(named), 0755u);

  WebContext::Shutdown();
  umask(umaskBefore);
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
}

}  // namespace
}  // namespace duvo3
