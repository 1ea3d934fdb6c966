// libcurl opened by the first transfer. This program links the transfers without libcurl, as
// the web extension does, so the library is in the process only once a handle was asked for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lib/base/temp_folder.h"
#include "services/renderer/transfer_common.h"

namespace duvo3 {
namespace {

// Whether a library whose file name starts with `name` is in this process.
bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/" + name) != std::string::npos) return true;
  }
  return false;
}

bool LibcurlMapped() { return Mapped("libcurl"); }

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// First: the next case finds the process without libcurl when both run in one process.
// The libraries of things a page seldom does (transfers, GIF files, synthetic input, idle time),
// which the extension opens when they are first used.
TEST(CurlLibraryTest, TheWebExtensionLoadsWithoutTheLibrariesItOpensOnFirstUse) {
  const char* const opened_on_use[] = {"libcurl", "libgif", "libXtst", "libXss"};
  for (const char* name : opened_on_use) ASSERT_FALSE(Mapped(name)) << name;
  const std::string path = std::string(DUVO3_BUILD_DIR) + "/bin/bin/libduvo3-webext.so";
  // Kept loaded: its static objects belong to a web process and are never torn down.
  void* extension = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(extension, nullptr) << dlerror();
  // Every new window's web process loads the extension before its page can start.
  for (const char* name : opened_on_use) EXPECT_FALSE(Mapped(name)) << name;
}

TEST(CurlLibraryTest, OpenedByTheFirstHandleWhoseFunctionsCarryARequest) {
  // Nothing of the transfers' start-up loads it: a page that never transfers never pays for it.
  ASSERT_FALSE(LibcurlMapped());
  CURL* handle = NewCurlHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(LibcurlMapped());

  // Every function the transfers call, through the table: a name resolved to the wrong
  // function fails or crashes here rather than in the middle of a download.
  testing::TempFolder folder;
  const std::string body = "the file's text\nover two lines";
  folder.Write("source.txt", body);
  const CurlLibrary& curl = Curl();
  const std::string url = "file://" + (folder / "source.txt");
  std::string received;
  curl_slist* headers = curl.slist_append(nullptr, "X-Test: 1");
  ASSERT_NE(headers, nullptr);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_URL, url.c_str()), CURLE_OK);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers), CURLE_OK);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Collect), CURLE_OK);
  EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_WRITEDATA, &received), CURLE_OK);
  EXPECT_EQ(curl.easy_perform(handle), CURLE_OK);
  EXPECT_EQ(received, body);
  curl_off_t size = -1;
  EXPECT_EQ(curl.easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &size), CURLE_OK);
  EXPECT_EQ(size, static_cast<curl_off_t>(body.size()));

  curl_mime* form = curl.mime_init(handle);
  ASSERT_NE(form, nullptr);
  curl_mimepart* part = curl.mime_addpart(form);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(curl.mime_name(part, "file"), CURLE_OK);
  EXPECT_EQ(curl.mime_filedata(part, (folder / "source.txt").c_str()), CURLE_OK);
  EXPECT_EQ(curl.mime_filedata(part, (folder / "missing.txt").c_str()), CURLE_READ_ERROR);
  curl.mime_free(form);
  curl.slist_free_all(headers);
  curl.easy_cleanup(handle);
  // One library for the process: a second handle comes from the same table.
  EXPECT_EQ(&Curl(), &curl);
}

}  // namespace
}  // namespace duvo3
