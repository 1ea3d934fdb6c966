// The processes of this machine, read from /proc: find them by executable name, trim this
// process's memory, end one by id.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace duvo3 {

struct ProcessIds {
  std::uint32_t pid = 0;
  std::uint32_t ppid = 0;
};

// Calls `visit` with the id and folder ("<procRoot>/<id>") of every process under `procRoot`
// (normally "/proc"); nothing when it cannot be read.
void ForEachProcess(const std::string& procRoot,
                    const std::function<void(long pid, const std::string& folder)>& visit);

// The base name of the executable that `exeLink` (a /proc/<pid>/exe link) points to, without a
// " (deleted)" mark; "" when the link cannot be read (another user's process, a zombie).
std::string ExecutableBaseName(const std::string& exeLink);

// The fields of a /proc/<pid>/stat file that tell a process's state and place.
struct ProcessStat {
  char state = 0;   // 'R', 'S', ...; 'Z' and 'X' for a process that has ended
  long parent = -1;
  long group = -1;  // the process group; -1 when the file does not give it

  bool ended() const { return state == 'Z' || state == 'X'; }
};

// The state, parent and group from a /proc/<pid>/stat file; nothing when it cannot be read.
std::optional<ProcessStat> ReadProcessStat(const std::string& statPath);

// The parent id from a /proc/<pid>/stat file; -1 when it cannot be read.
long ParentIdFromStat(const std::string& statPath);

// The processes under `procRoot` (normally "/proc") whose executable's base name equals `name`
// byte for byte (ProcessNameMatches), other users' processes among them; ended ones are left
// out. An empty name means this process's executable. In ascending id order.
std::vector<ProcessIds> FindProcessesByName(const std::string& name, const std::string& procRoot = "/proc");

// Gives the free heap of this process back to the system.
void TrimThisProcess();

// The [start, end) address ranges of the writable private mappings in a /proc/<pid>/maps file.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> WritablePrivateRanges(const std::string& mapsPath);

// Asks the kernel to reclaim the pages of another process's writable private mappings
// (MADV_PAGEOUT through a pidfd). True when it took the advice for at least one mapping; false
// when the process cannot be reached: no such process, ids 0 and above 2147483647, a kernel
// without the calls, or no right to advise it (it takes CAP_SYS_NICE and the right to read
// the process). Anonymous pages leave memory only where there is swap.
bool PageOutProcess(std::uint32_t processId, const std::string& procRoot = "/proc");

// The process id that stands for every instance of this program.
inline constexpr std::uint32_t kEveryInstance = 0xFFFFFFFFu;

// This process gives its free heap back to the system; another process has its pages
// reclaimed (PageOutProcess) where the kernel allows it. 4294967295 means every instance of
// this program (the executable named `programName`, else this process's), this one among them.
void TrimWorkingSets(std::uint32_t processId, const std::string& programName);

// Whether the process of a /proc/<pid>/stat file has ended: gone, or a zombie.
bool ProcessHasEnded(const std::string& statPath);

// Sends SIGKILL to one process and tells whether that ended it (waiting up to two seconds for
// it to go). Ids 0 and above 2147483647 are refused (false): as a pid_t they would mean the
// process group or every process of the user. A process that does not exist, has ended
// already or does not end (the namespace's first process, a kernel thread) gives false.
bool KillProcessById(std::uint32_t processId);

}  // namespace duvo3
