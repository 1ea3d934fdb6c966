// The writers that replace a file by renaming a new one over it flush the new file before the
// rename and its folder after it. This program stands in for fsync and rename (passing them on
// to the C library) to see their order, and to make one of them fail where a case asks.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/base/files.h"
#include "lib/base/staged_files.h"

namespace {

// "fsync PATH" and "rename FROM TO", in the order they were made, while `recording`.
std::vector<std::string> calls;
bool recording = false;
// A flush of, or a rename onto, a path that ends so fails with EIO.
std::string failing_suffix;

bool EndsWith(const std::string& text, const std::string& suffix) {
  return !suffix.empty() && text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string PathOfDescriptor(int fd) {
  char path[PATH_MAX];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (recording) {
    const std::string path = PathOfDescriptor(fd);
    calls.push_back("fsync " + path);
    if (EndsWith(path, failing_suffix)) {
      errno = EIO;
      return -1;
    }
  }
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  if (recording) {
    calls.push_back(std::string("rename ") + from + " " + to);
    if (EndsWith(to, failing_suffix)) {
      errno = EIO;
      return -1;
    }
  }
  return real(from, to);
}

namespace duvo3 {
namespace {

class DurableRenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duvo3-durable-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char* real = realpath(folder, nullptr);
    dir_ = real;
    std::free(real);
    std::filesystem::create_directories(dir_ + "/sub");
    calls.clear();
    failing_suffix.clear();
  }
  void TearDown() override {
    recording = false;
    std::filesystem::remove_all(dir_);
  }

  void Write(const std::string& name, const std::string& content) {
    ASSERT_TRUE(WriteFileText(dir_ + "/" + name, content, "1"));
  }
  std::string Read(const std::string& name) { return ReadFileText(dir_ + "/" + name); }
  // The names in the folder that the writers' temporary files take.
  std::vector<std::string> TempFilesLeft() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind(".duvo3-", 0) == 0) left.push_back(entry.path());
    }
    return left;
  }
  // Makes a temporary file beside `name` holding `content`, as a writer does.
  std::string TempFileFor(const std::string& name, const std::string& content) {
    const std::string final_path = dir_ + "/" + name;
    std::string temp;
    const int fd = CreateTempFileIn(std::filesystem::path(final_path).parent_path(), temp);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(WriteAll(fd, content));
    close(fd);
    return temp;
  }

  std::string dir_;
};

// Every rename of the calls made: the file it moves was flushed before it, and the folder it
// lands in after it.
void ExpectEveryRenameDurable(const std::vector<std::string>& log, std::size_t renames) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("rename ", 0) != 0) continue;
    ++seen;
    const std::string from = log[i].substr(7, log[i].find(' ', 7) - 7);
    const std::string to = log[i].substr(8 + from.size());
    SCOPED_TRACE(log[i]);
    EXPECT_NE(std::find(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(i), "fsync " + from),
              log.begin() + static_cast<std::ptrdiff_t>(i))
        << "the new file is not flushed before the rename";
    EXPECT_NE(std::find(log.begin() + static_cast<std::ptrdiff_t>(i), log.end(),
                        "fsync " + std::filesystem::path(to).parent_path().string()),
              log.end())
        << "the folder is not flushed after the rename";
  }
  EXPECT_EQ(seen, renames);
}

TEST_F(DurableRenameTest, WritersFlushTheNewFileBeforeTheRenameAndTheFolderAfter) {
  struct Writer {
    const char* name;
    std::size_t renames;
    std::function<void()> write;
  };
  const Writer writers[] = {
      {"a file's text replaced", 1, [&] { Write("text.txt", "new text"); }},
      {"a new file's text", 1, [&] { Write("sub/fresh.txt", "fresh"); }},
      {"RenameDurably", 1,
       [&] { EXPECT_TRUE(RenameDurably(TempFileFor("moved.txt", "moved"), dir_ + "/moved.txt")); }},
      {"files committed together", 2,
       [&] {
         StagedFiles staged;
         staged.Add(TempFileFor("one.txt", "one"), dir_ + "/one.txt");
         staged.Add(TempFileFor("sub/two.txt", "two"), dir_ + "/sub/two.txt");
         EXPECT_TRUE(staged.Commit());
       }},
  };
  Write("text.txt", "old text");
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    calls.clear();
    recording = true;
    writer.write();
    recording = false;
    ExpectEveryRenameDurable(calls, writer.renames);
  }
  EXPECT_EQ(Read("text.txt"), "new text");
  EXPECT_EQ(Read("sub/fresh.txt"), "fresh");
  EXPECT_EQ(Read("moved.txt"), "moved");
  EXPECT_EQ(Read("one.txt"), "one");
  EXPECT_EQ(Read("sub/two.txt"), "two");
  EXPECT_TRUE(TempFilesLeft().empty());
}

// A new file whose content cannot be flushed takes no name: the old file stays.
TEST_F(DurableRenameTest, AFileThatCannotBeFlushedTakesNoName) {
  Write("text.txt", "old text");
  Write("one.txt", "old one");
  Write("sub/two.txt", "old two");
  recording = true;

  // Temporary names all end in hexadecimal digits: the failing flush is found by content.
  StagedFiles staged;
  const std::string first = TempFileFor("one.txt", "new one");
  const std::string second = TempFileFor("sub/two.txt", "new two");
  staged.Add(first, dir_ + "/one.txt");
  staged.Add(second, dir_ + "/sub/two.txt");
  failing_suffix = second.substr(second.rfind('/'));
  EXPECT_FALSE(staged.Commit());

  const std::string moved = TempFileFor("moved.txt", "moved");
  failing_suffix = moved.substr(moved.rfind('/'));
  EXPECT_FALSE(RenameDurably(moved, dir_ + "/moved.txt"));
  std::remove(moved.c_str());
  recording = false;

  EXPECT_EQ(Read("one.txt"), "old one");
  EXPECT_EQ(Read("sub/two.txt"), "old two");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/moved.txt"));
  for (const std::string& call : calls) EXPECT_EQ(call.rfind("rename ", 0), std::string::npos) << call;
  EXPECT_TRUE(TempFilesLeft().empty());
}

// A rename that fails once the names are being taken keeps the files renamed before it; the
// rest are removed.
TEST_F(DurableRenameTest, ARenameThatFailsKeepsTheFilesRenamedBeforeIt) {
  Write("one.txt", "old one");
  Write("sub/two.txt", "old two");
  StagedFiles staged;
  staged.Add(TempFileFor("one.txt", "new one"), dir_ + "/one.txt");
  staged.Add(TempFileFor("sub/two.txt", "new two"), dir_ + "/sub/two.txt");
  failing_suffix = "/sub/two.txt";
  recording = true;
  EXPECT_FALSE(staged.Commit());
  recording = false;
  EXPECT_EQ(Read("one.txt"), "new one");
  EXPECT_EQ(Read("sub/two.txt"), "old two");
  EXPECT_TRUE(TempFilesLeft().empty());
  // What was renamed is on the disk with its folder.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "fsync " + dir_), calls.end());
}

}  // namespace
}  // namespace duvo3
