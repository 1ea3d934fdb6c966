#include "launcher_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace duvo3::launcher::test {

namespace fs = std::filesystem;

LauncherRun::LauncherRun() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array rather than a
  // string literal.
  char pattern[] = "/tmp/duvo3-launcher-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  record_ = root_ + "/host-arguments";
  fs::create_directories(bin());
  // A copy, not a link: the launcher finds its folder from its own resolved path.
  fs::copy_file(DUVO3_LAUNCHER_PROGRAM, bin() + "launcher");
  // Sets the mode to exactly owner read, write and execute (0700), so posix_spawn can run the
  // copy.
  fs::permissions(bin() + "launcher", fs::perms::owner_all);
  fs::copy_file(DUVO3_LAUNCHER_SPLASH, bin() + "launcher_splash.png");
}

LauncherRun::~LauncherRun() {
  if (pid_ > 0) {
    int status = 0;
    // With WNOHANG a return of 0 means the child still runs, so it is killed and then reaped by a
    // blocking wait; a finished child is reaped by this call alone.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(root_, ignored);
}

std::string LauncherRun::InstallHost(const std::string& relativePath) {
  fs::path path = fs::path(root_) / relativePath;
  fs::create_directories(path.parent_path());
  fs::create_symlink(DUVO3_FAKE_HOST_PROGRAM, path);
  return path.string();
}

std::string LauncherRun::MakeFolder(const std::string& relativePath) {
  fs::path path = fs::path(root_) / relativePath;
  fs::create_directories(path);
  return path.string();
}

std::string LauncherRun::MakeFile(const std::string& relativePath) {
  fs::path path = fs::path(root_) / relativePath;
  fs::create_directories(path.parent_path());
  // The file holds the two characters {}.
  std::ofstream(path) << "{}";
  return path.string();
}

void LauncherRun::WriteIni(const std::string& content) {
  std::ofstream(bin() + "launcher.ini", std::ios::binary) << content;
}

void LauncherRun::RemoveSplashPicture() { fs::remove(bin() + "launcher_splash.png"); }

void LauncherRun::Start(const std::vector<std::string>& arguments, bool withDisplay) {
  std::vector<std::string> argvText{bin() + "launcher"};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers point into argvText, which must stay alive until posix_spawn has run.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    // An inherited record variable is dropped so that the one appended below is the only one the
    // launcher sees.
    if (entry.rfind("DUVO3_FAKE_HOST_RECORD=", 0) == 0) continue;
    if (!withDisplay && entry.rfind("DISPLAY=", 0) == 0) continue;
    envText.push_back(entry);
  }
  envText.push_back("DUVO3_FAKE_HOST_RECORD=" + record_);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  // posix_spawn takes argv[0] as a path and does not search PATH; on failure pid_ goes back to -1
  // so the destructor waits for nothing.
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start the launcher");
  }
}

std::optional<int> LauncherRun::WaitForExit(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      // A signal maps to 128 plus its number, so a SIGKILL gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<std::vector<std::string>> LauncherRun::WaitForHost(
    std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Polls every 10 ms until the host has created the record file or the limit passes.
  while (!fs::exists(record_)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record_, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // Each argument ends with a NUL, so "a\0b\0" yields {"a", "b"}; text after the last NUL is
  // dropped.
  for (std::size_t nul; (nul = content.find('\0', start)) != std::string::npos; start = nul + 1) {
    arguments.push_back(content.substr(start, nul - start));
  }
  return arguments;
}

}  // namespace duvo3::launcher::test
