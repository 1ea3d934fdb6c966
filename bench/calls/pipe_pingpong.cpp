// The floor of any waiting call between two processes: one byte there and back over two pipes,
// the child echoing what the parent writes. Times BLOCKS blocks of BLOCK round trips and prints
// each block's time per round trip in microseconds, one line: "<us> <us> ...", as the
// benchmark's page times its calls. With "apart" the two processes are held on two different
// processors, so every round trip wakes a process on another processor; left to the
// scheduler they may share one, and a round trip is then a switch between them.
// Usage: duvo3_pipe_pingpong [BLOCKS] [BLOCK] [apart]
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool Transfer(int fd, char* byte, bool write) {
  for (;;) {
    const ssize_t done = write ? ::write(fd, byte, 1) : ::read(fd, byte, 1);
    if (done == 1) return true;
    if (done < 0 && errno == EINTR) continue;
    return false;
  }
}

// Holds this process on the processor `cpu`; false when it may not run there.
bool HoldOn(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 20;
  const int block = argc > 2 ? std::atoi(argv[2]) : 200;
  const bool apart = argc > 3 && std::strcmp(argv[3], "apart") == 0;
  if (blocks <= 0 || block <= 0) return 2;
  if (apart && sysconf(_SC_NPROCESSORS_ONLN) < 2) return 2;
  int there[2];
  int back[2];
  if (pipe(there) != 0 || pipe(back) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    if (apart && !HoldOn(1)) _exit(1);
    close(there[1]);
    close(back[0]);
    char byte = 0;
    while (Transfer(there[0], &byte, false) && Transfer(back[1], &byte, true)) {
    }
    _exit(0);
  }
  if (apart && !HoldOn(0)) return 1;
  close(there[0]);
  close(back[1]);
  std::vector<double> times;
  char byte = 'x';
  for (int b = 0; b < blocks; ++b) {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < block; ++i) {
      if (!Transfer(there[1], &byte, true) || !Transfer(back[0], &byte, false)) return 1;
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - began;
    times.push_back(took.count() / block);
  }
  close(there[1]);
  waitpid(child, nullptr, 0);
  for (double time : times) std::printf("%.1f ", time);
  std::printf("\n");
  return 0;
}
