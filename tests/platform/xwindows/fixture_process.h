// The tests' other programs: fixture windows (fixture_window.cpp), a window manager and a
// clipboard owner, each a child process that ends with its holder.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/xwindows/other_windows.h"
#include "platform/xwindows/x_display.h"

extern char** environ;

namespace duvo3::testing {

// A program started with its arguments; its standard output is read with ReadLine, or
// dropped: a program whose output nobody reads may block on it (the window manager does).
class ChildProgram {
 public:
  explicit ChildProgram(const std::vector<std::string>& arguments, bool readOutput = true) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readOutput) {
      posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output_ = ::fdopen(pipeEnds[0], "r");
  }
  ~ChildProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of its output, without the line end; "" at its end.
  std::string ReadLine() {
    char line[256] = {};
    if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr) return {};
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  pid_t pid_ = 0;
  FILE* output_ = nullptr;
};

// Openbox for the test's life, unless a window manager already runs.
class WindowManager {
 public:
  explicit WindowManager(Display* display) {
    if (HasWindowManager(display)) return;
    program_ = std::make_unique<ChildProgram>(std::vector<std::string>{"openbox", "--sm-disable"}, false);
    if (!WaitUntil([&] { return HasWindowManager(display); }, std::chrono::seconds(5))) return;
    // Openbox announces itself before it serves: a window mapped during its start is dropped.
    // It is ready once it manages a window of ours, asked again until it does.
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      XMapWindow(display, probe);
      XSync(display, False);
      if (WaitUntil([&] { return WindowLongs(display, probe, "WM_STATE").has_value(); },
                    std::chrono::milliseconds(200))) {
        break;
      }
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
  }

 private:
  std::unique_ptr<ChildProgram> program_;
};

// A fixture window of the class and title (more arguments: colour, rectangle, --child), shown
// and, under a window manager, managed before the test goes on.
class FixtureWindow {
 public:
  FixtureWindow(Display* display, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DUVO3_FIXTURE_WINDOW);
    program_ = std::make_unique<ChildProgram>(arguments);
    window_ = static_cast<Window>(std::stoul("0" + program_->ReadLine()));
    for (const std::string& argument : arguments) {
      if (argument == "--child") child_ = static_cast<Window>(std::stoul("0" + program_->ReadLine()));
    }
    const bool managed = HasWindowManager(display);
    WaitUntil(
        [&] {
          XWindowAttributes attributes{};
          XErrorTrap trap(display);
          if (XGetWindowAttributes(display, window_, &attributes) == 0 || trap.Failed()) return false;
          return attributes.map_state == IsViewable &&
                 (!managed || WindowLongs(display, window_, "_NET_FRAME_EXTENTS").has_value());
        },
        std::chrono::seconds(5));
  }

  Window window() const { return window_; }
  Window child() const { return child_; }

 private:
  std::unique_ptr<ChildProgram> program_;
  Window window_ = None;
  Window child_ = None;
};

}  // namespace duvo3::testing
