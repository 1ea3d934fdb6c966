#include "lib/sysinfo/processes.h"

#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "lib/base/files.h"

namespace duvo3 {

namespace {

// How long a killed process may take to end before the kill counts as failed.
constexpr std::chrono::seconds kKillDeadline{2};

bool IsProcessFolderName(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

}  // namespace

void ForEachProcess(const std::string& procRoot,
                    const std::function<void(long pid, const std::string& folder)>& visit) {
  DIR* folder = opendir(procRoot.c_str());
  if (folder == nullptr) return;
  while (dirent* entry = readdir(folder)) {
    if (!IsProcessFolderName(entry->d_name)) continue;
    visit(std::strtol(entry->d_name, nullptr, 10), procRoot + "/" + entry->d_name);
  }
  closedir(folder);
}

std::string ExecutableBaseName(const std::string& exeLink) {
  char target[4096];
  const ssize_t length = readlink(exeLink.c_str(), target, sizeof target - 1);
  if (length <= 0) return {};
  std::string path(target, static_cast<std::size_t>(length));
  // A replaced executable reads "/path (deleted)".
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
    path.resize(path.size() - deleted.size());
  }
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<ProcessStat> ReadProcessStat(const std::string& statPath) {
  // Plain reads: a process may end between the open and the read of its file, and that read
  // then fails (ESRCH); a stream would throw there. Any failure reads as no such process.
  const std::string text = ReadFileText(statPath);
  // The command name in parentheses may hold blanks and parentheses itself, so the fields are
  // read after the last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  ProcessStat stat;
  fields >> state >> stat.parent;
  if (!fields) return std::nullopt;
  stat.state = state[0];
  if (!(fields >> stat.group)) stat.group = -1;
  return stat;
}

long ParentIdFromStat(const std::string& statPath) {
  const std::optional<ProcessStat> stat = ReadProcessStat(statPath);
  return stat ? stat->parent : -1;
}

namespace {

// What the kernel keeps of a command name: the executable's base name cut to 15 bytes.
constexpr std::size_t kCommandNameLength = 15;

// The command name in a /proc/<pid>/stat file; "" when it cannot be read.
std::string CommandNameFromStat(const std::string& statPath) {
  const std::string text = ReadFileText(statPath);
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return text.substr(open + 1, close - open - 1);
}

// The base name of the first argument in a /proc/<pid>/cmdline file; "" when there is none (a
// kernel thread, an ended process) or it cannot be read.
std::string FirstArgumentBaseName(const std::string& cmdlinePath) {
  const std::string text = ReadFileText(cmdlinePath);
  const std::string first = text.substr(0, text.find('\0'));
  const std::size_t slash = first.rfind('/');
  return slash == std::string::npos ? first : first.substr(slash + 1);
}

// Whether the process of the /proc folder `folder` runs the executable of base name `wanted`.
bool ProcessNameMatches(const std::string& folder, const std::string& wanted) {
  const std::string executable = ExecutableBaseName(folder + "/exe");
  if (!executable.empty()) return executable == wanted;
  // The link is readable only for this user's processes; another user's still shows its
  // command name and arguments. An empty command line is a kernel thread's or an ended
  // process's, which have no executable to match.
  const std::string first_argument = FirstArgumentBaseName(folder + "/cmdline");
  if (first_argument.empty()) return false;
  const std::string command = CommandNameFromStat(folder + "/stat");
  if (command.size() < kCommandNameLength) return command == wanted;
  // A command name of the full length may be a longer name cut short: the first argument's
  // base name must then be the whole name asked for.
  return command.size() == kCommandNameLength && wanted.compare(0, command.size(), command) == 0 &&
         first_argument == wanted;
}

}  // namespace

std::vector<ProcessIds> FindProcessesByName(const std::string& name, const std::string& procRoot) {
  // Without a name: this process's own executable.
  std::string wanted = name;
  if (wanted.empty()) wanted = ExecutableBaseName("/proc/self/exe");
  std::vector<ProcessIds> found;
  if (wanted.empty()) return found;
  ForEachProcess(procRoot, [&](long pid, const std::string& base) {
    if (!ProcessNameMatches(base, wanted)) return;
    const std::optional<ProcessStat> stat = ReadProcessStat(base + "/stat");
    if (stat && !stat->ended() && stat->parent >= 0) {
      found.push_back({static_cast<std::uint32_t>(pid), static_cast<std::uint32_t>(stat->parent)});
    }
  });
  std::sort(found.begin(), found.end(), [](const ProcessIds& a, const ProcessIds& b) { return a.pid < b.pid; });
  return found;
}

void TrimThisProcess() { malloc_trim(0); }

std::vector<std::pair<std::uintptr_t, std::uintptr_t>> WritablePrivateRanges(const std::string& mapsPath) {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  std::istringstream maps(ReadFileText(mapsPath));
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string span, perms;
    if (!(fields >> span >> perms) || perms.size() < 4 || perms[1] != 'w' || perms[3] != 'p') continue;
    const std::size_t dash = span.find('-');
    if (dash == std::string::npos) continue;
    char* end = nullptr;
    const unsigned long long start = std::strtoull(span.c_str(), &end, 16);
    if (end != span.c_str() + dash) continue;
    const unsigned long long stop = std::strtoull(span.c_str() + dash + 1, &end, 16);
    if (*end != '\0' || stop <= start) continue;
    ranges.emplace_back(static_cast<std::uintptr_t>(start), static_cast<std::uintptr_t>(stop));
  }
  return ranges;
}

bool PageOutProcess(std::uint32_t processId, const std::string& procRoot) {
  if (processId == 0 || processId > static_cast<std::uint32_t>(INT_MAX)) return false;
  // Through a pidfd the advice reaches the process that was read, even if the id is reused.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
  if (pidfd < 0) return false;
  bool advised = false;
  // One range per call: a range the kernel refuses (locked, or gone meanwhile) does not cost
  // the others.
  for (const auto& [start, stop] : WritablePrivateRanges(procRoot + "/" + std::to_string(processId) + "/maps")) {
    iovec range{reinterpret_cast<void*>(start), stop - start};
    if (syscall(SYS_process_madvise, pidfd, &range, 1, MADV_PAGEOUT, 0) >= 0) advised = true;
  }
  close(pidfd);
  return advised;
}

void TrimWorkingSets(std::uint32_t processId, const std::string& programName) {
  const std::uint32_t self = static_cast<std::uint32_t>(getpid());
  if (processId != kEveryInstance) {
    if (processId == self) {
      TrimThisProcess();
    } else {
      PageOutProcess(processId);
    }
    return;
  }
  TrimThisProcess();
  for (const ProcessIds& instance : FindProcessesByName(programName)) {
    if (instance.pid != self) PageOutProcess(instance.pid);
  }
}

bool ProcessHasEnded(const std::string& statPath) {
  const std::optional<ProcessStat> stat = ReadProcessStat(statPath);
  return !stat || stat->ended();
}

bool KillProcessById(std::uint32_t processId) {
  if (processId == 0 || processId > static_cast<std::uint32_t>(INT_MAX)) return false;
  const pid_t pid = static_cast<pid_t>(processId);
  // The first process of our namespace takes no signal it has no handler for, SIGKILL
  // included, although kill() accepts it.
  if (pid == 1) return false;
  const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
  // A process that has ended already (a zombie its parent has not reaped) is not killed again.
  if (ProcessHasEnded(statPath)) return false;
  if (kill(pid, SIGKILL) != 0) return false;
  // kill() only queues the signal: whether it ended the process shows in its state. A process
  // that goes on (a kernel thread) was not killed.
  const auto deadline = std::chrono::steady_clock::now() + kKillDeadline;
  while (!ProcessHasEnded(statPath)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace duvo3
