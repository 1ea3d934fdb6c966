// Paths that are not plain files: a FIFO (whose blocking open would wait for ever), a device, a
// folder, a link to a plain file, and a text holding NUL. Every file function answers each of
// them at once with its own result, and leaves them as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "lib/base/files.h"
#include "lib/base/pe_version.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::TempFolder;

// Far beyond what an open that does not wait takes, even on a busy machine.
constexpr std::chrono::seconds kBound{20};

// One folder with a plain file, a link to it, a FIFO and a folder; "nul" is where a text
// holding NUL would land if the NUL were dropped.
class Scratch {
 public:
  Scratch() {
    dir_.Write("plain.txt", "abc");
    fs::create_symlink(dir_ / "plain.txt", dir_ / "link.txt");
    fs::create_directory(dir_ / "folder.d");
    mkfifo((dir_ / "pipe.txt").c_str(), 0600);
  }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::string Nul() const { return dir_ / std::string("nul\0tail.txt", 12); }
  bool NulLanded() const { return fs::exists(fs::symlink_status(dir_ / "nul")); }
  std::string fifo() const { return dir_ / "pipe.txt"; }

 private:
  TempFolder dir_;
};

// Runs the call on a thread of its own and waits at most kBound: nullopt when it was still
// running then. A call hung in the open of the FIFO is released by opening the FIFO's other
// end from here, so that its thread ends with the test.
template <typename Result>
std::optional<Result> WithinBound(const std::string& fifo, std::function<Result()> call) {
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  std::thread worker([promise, call] { promise->set_value(call()); });
  const bool ended = future.wait_for(kBound) == std::future_status::ready;
  if (!ended) {
    // Both ends at once: a hung reader sees a writer come and go, a hung writer a reader.
    const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (other >= 0) ::close(other);
  }
  worker.join();
  if (!ended) return std::nullopt;
  return future.get();
}

struct PathCase {
  const char* kind;
  std::function<std::string(const Scratch&)> path;
  bool regular;     // a plain file, or a link to one
  bool folder;
};

const PathCase kPathCases[] = {
    {"plain file", [](const Scratch& s) { return s / "plain.txt"; }, true, false},
    {"link to a plain file", [](const Scratch& s) { return s / "link.txt"; }, true, false},
    {"FIFO", [](const Scratch& s) { return s.fifo(); }, false, false},
    {"folder", [](const Scratch& s) { return s / "folder.d"; }, false, true},
    {"device", [](const Scratch&) { return std::string("/dev/null"); }, false, false},
    {"text holding NUL", [](const Scratch& s) { return s.Nul(); }, false, false},
};

class PathKinds : public ::testing::TestWithParam<PathCase> {
 protected:
  // A FIFO's writer gets SIGPIPE when the hung call it released writes into it.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

  template <typename Result>
  Result Bounded(std::function<Result()> call) {
    std::optional<Result> result = WithinBound<Result>(scratch_.fifo(), std::move(call));
    if (!result) ADD_FAILURE() << GetParam().kind << ": the call did not return within the bound";
    return result.value_or(Result());
  }

  std::string Path() const { return GetParam().path(scratch_); }

  Scratch scratch_;
};

TEST_P(PathKinds, OpeningTakesOnlyRegularFiles) {
  const std::string path = Path();
  for (int flags : {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC}) {
    const int fd = Bounded<int>([&] { return OpenRegularFile(path, flags); });
    EXPECT_EQ(fd >= 0, GetParam().regular) << GetParam().kind << ", flags " << flags;
    if (fd >= 0) {
      // The descriptor given back waits as usual: the open's own O_NONBLOCK is gone.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << GetParam().kind;
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << GetParam().kind;
      ::close(fd);
    }
  }
  for (const char* mode : {"r", "rb", "wb+", "ab"}) {
    std::FILE* file = Bounded<std::FILE*>([&] { return OpenRegularStream(path, mode); });
    EXPECT_EQ(file != nullptr, GetParam().regular) << GetParam().kind << ", mode " << mode;
    if (file != nullptr) std::fclose(file);
  }
  EXPECT_EQ(Bounded<bool>([&] { return CanOpenFile(path); }), GetParam().regular) << GetParam().kind;
}

TEST_P(PathKinds, ReadingGivesTheBytesOfRegularFilesOnly) {
  const std::string path = Path();
  EXPECT_EQ(Bounded<std::string>([&] { return ReadFileText(path); }), GetParam().regular ? "abc" : "")
      << GetParam().kind;
  EXPECT_EQ(Bounded<std::size_t>([&] { return ReadFileBytes(path).size(); }), GetParam().regular ? 3u : 0u)
      << GetParam().kind;
  EXPECT_FALSE(Bounded<bool>([&] { return ReadPeProductVersion(path).has_value(); })) << GetParam().kind;
}

TEST_P(PathKinds, WritingGoesToRegularFilesOnly) {
  const std::string path = Path();
  for (const char* mode : {"0", "1"}) {
    EXPECT_EQ(Bounded<bool>([&] { return WriteFileText(path, "xyz", mode); }), GetParam().regular)
        << GetParam().kind << ", mode " << mode;
  }
  // Writing through the link writes the plain file it names, as before.
  EXPECT_EQ(Slurp(scratch_ / "plain.txt"), GetParam().regular ? "xyz" : "abc") << GetParam().kind;
  EXPECT_FALSE(scratch_.NulLanded()) << GetParam().kind;
}

TEST_P(PathKinds, CreatingAcceptsWhatIsThereOnlyWhenItIsAFileOrAFolder) {
  const std::string path = Path();
  const bool usable = GetParam().regular || GetParam().folder;
  EXPECT_EQ(Bounded<bool>([&] { return CreatePathOnDisk(path); }), usable) << GetParam().kind;
  EXPECT_EQ(Bounded<bool>([&] { return CreateFilePathOnDisk(path); }), usable) << GetParam().kind;
  EXPECT_EQ(Bounded<bool>([&] { return EnsureFolder(path); }), GetParam().folder) << GetParam().kind;
  // Last: for a plain file it succeeds by removing what stands there.
  EXPECT_EQ(Bounded<bool>([&] { return PrepareNewFilePath(path); }), GetParam().regular) << GetParam().kind;
  EXPECT_TRUE(fs::is_fifo(scratch_.fifo())) << GetParam().kind;
  EXPECT_FALSE(scratch_.NulLanded()) << GetParam().kind;
}

// The device is left out: it is not ours to replace, should replacing ever go wrong.
TEST(PathKindsOfOurOwn, ReplacingLeavesWhatIsNeitherFileNorFolderAlone) {
  std::signal(SIGPIPE, SIG_IGN);
  for (const PathCase& c : kPathCases) {
    Scratch scratch;
    const std::string path = c.path(scratch);
    if (path == "/dev/null") continue;
    SCOPED_TRACE(c.kind);
    const std::optional<bool> replaced =
        WithinBound<bool>(scratch.fifo(), [&] { return RecreateFileOnDisk(path); });
    ASSERT_TRUE(replaced.has_value()) << "the call did not return within the bound";
    EXPECT_EQ(*replaced, c.regular || c.folder);
    EXPECT_TRUE(fs::is_fifo(scratch.fifo())) << "the FIFO is still there";
    EXPECT_FALSE(scratch.NulLanded());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PathKinds, ::testing::ValuesIn(kPathCases),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           std::string name;
                           for (const char* c = info.param.kind; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(HoldsNul, AnyNulAnywhere) {
  EXPECT_FALSE(HoldsNul(""));
  EXPECT_FALSE(HoldsNul("/tmp/a.txt"));
  EXPECT_TRUE(HoldsNul(std::string("\0", 1)));
  EXPECT_TRUE(HoldsNul(std::string("a\0b.txt", 7)));
  EXPECT_TRUE(HoldsNul(std::string("a.txt\0", 6)));
  EXPECT_EQ(DiskPath(std::string("dir\\nul\0tail.txt", 16)), "");
  EXPECT_EQ(DiskPath("dir\\a.txt"), "dir/a.txt");
}

// The conversion of a script's text would end it at the NUL, naming the file "nul": it is
// handed on whole instead, and names none.
TEST(PathFromScriptText, KeepsATextHoldingNulWhole) {
  const std::string nul("dir/nul\0tail.txt", 16);
  EXPECT_EQ(PathFromScriptText(nul), nul);
  EXPECT_EQ(PathFromScriptText("dir/\xC3\xA9.txt"), "dir/\xC3\xA9.txt");
  EXPECT_FALSE(FileExists(PathFromScriptText(nul)));
}

}  // namespace
}  // namespace duvo3
