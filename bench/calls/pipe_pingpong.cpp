// The floor of any waiting call between two processes: one byte there and back over two pipes,
// the child echoing what the parent writes. Times BLOCKS blocks of BLOCK round trips and prints
// each block's time per round trip in microseconds, one line: "<us> <us> ...", as the
// benchmark's page times its calls. Usage: duvo3_pipe_pingpong [BLOCKS] [BLOCK]
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 20;
  const int block = argc > 2 ? std::atoi(argv[2]) : 200;
  if (blocks <= 0 || block <= 0) return 2;
  int there[2];
  int back[2];
  if (pipe(there) != 0 || pipe(back) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(there[1]);
    close(back[0]);
    char byte = 0;
    while (Transfer(there[0], &byte, false) && Transfer(back[1], &byte, true)) {
    }
    _exit(0);
  }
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
