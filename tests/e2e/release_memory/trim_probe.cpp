// Preloaded into a program and the processes it starts: every malloc_trim call of a process
// appends that process's id, one line each, to the file that TRIM_PROBE_REPORT names, and then
// trims as the C library does.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace {

using TrimFunction = int (*)(std::size_t);

void NoteTrim() {
  const char* report = std::getenv("TRIM_PROBE_REPORT");
  if (report == nullptr || *report == '\0') return;
  // No allocation here: the heap is what is being trimmed.
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%ld\n", static_cast<long>(getpid()));
  const int fd = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write of a short line: lines of several processes never mix.
  if (length > 0 && write(fd, line, static_cast<std::size_t>(length)) < 0) {
    // Nothing to do: the trim goes on unnoted.
  }
  close(fd);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int malloc_trim(std::size_t pad) {
  NoteTrim();
  static const auto real = reinterpret_cast<TrimFunction>(dlsym(RTLD_NEXT, "malloc_trim"));
  return real != nullptr ? real(pad) : 0;
}
