// The engine's data folders (cookies, the cache, HSTS data) are the user's alone.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace duvo3
