// Scratch folders, files and 7zz-made fixtures for the archive tests.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace duvo3::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "duvo3-archive-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program with arguments (no shell) in `folder`: its exit status; 128 + the signal's
// number when a signal ended it; -1 when it could not be started. Anything but a normal end says
// on stderr what ended it, so that a failed fixture names the cause.
inline int RunIn(const std::string& folder, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "%s could not be started: %s\n", argv[0].c_str(), std::strerror(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) continue;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::string command;
  for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  std::fprintf(stderr, "%s (pid %d) was ended by signal %d (%s)%s\n", command.c_str(), static_cast<int>(pid), signal,
               strsignal(signal), WIFSIGNALED(status) && WCOREDUMP(status) ? ", core dumped" : "");
  return 128 + signal;
}

// 7zz with the given arguments, run in `folder`.
inline int Run7zz(const std::string& folder, std::initializer_list<std::string> arguments) {
  std::vector<std::string> argv{"7zz"};
  argv.insert(argv.end(), arguments);
  argv.push_back("-bso0");
  argv.push_back("-bsp0");
  return RunIn(folder, argv);
}

inline bool Have7zz() { return RunIn("/", {"7zz", "i"}) == 0; }

}  // namespace duvo3::test
