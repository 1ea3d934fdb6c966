// The engine starts its helper processes with GLib's subprocess launcher, and has no setting
// for their environment. The host's program defines the launcher's spawn call itself, so that
// the engine's call reaches it first (the dynamic linker resolves a library's reference to the
// program's own definition before any other library's); it adds the network process's
// variables and umask to that launcher and hands over to GLib's spawn.
#include "engine/network_process_launch.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <mutex>

namespace duvo3 {

namespace {

inline constexpr const char* kNetworkProcessName = "WebKitNetworkProcess";
inline constexpr const char* kSpawnName = "g_subprocess_launcher_spawnv";

struct LaunchState {
  std::mutex mutex;
  EnvironmentChanges changes;
  bool filesPrivate = false;
  bool seen = false;
};

LaunchState& State() {
  static LaunchState state;
  return state;
}

bool IsNetworkProcess(const gchar* const* argv) {
  if (argv == nullptr || argv[0] == nullptr) return false;
  const char* slash = std::strrchr(argv[0], '/');
  return std::strcmp(slash != nullptr ? slash + 1 : argv[0], kNetworkProcessName) == 0;
}

// Sets the network process's environment on the launcher; true when it is to start with the
// umask that keeps its files private.
bool PrepareLaunch(GSubprocessLauncher* launcher, const gchar* const* argv) {
  if (!IsNetworkProcess(argv)) return false;
  LaunchState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.seen = true;
  for (const auto& [name, value] : state.changes) {
    if (value) {
      g_subprocess_launcher_setenv(launcher, name.c_str(), value->c_str(), TRUE);
    } else {
      g_subprocess_launcher_unsetenv(launcher, name.c_str());
    }
  }
  return state.filesPrivate;
}

}  // namespace

void SetNetworkProcessEnvironment(EnvironmentChanges changes) {
  LaunchState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.changes = std::move(changes);
}

void SetNetworkProcessFilesPrivate(bool filesPrivate) {
  LaunchState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.filesPrivate = filesPrivate;
}

bool NetworkProcessFilesPrivate() {
  LaunchState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.filesPrivate;
}

bool NetworkProcessLaunchSeen() {
  LaunchState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.seen;
}

}  // namespace duvo3

namespace {

// Runs in the network process between its fork and its exec, so that only it takes the
// narrower umask: umask(2) is safe there, where little else is.
void PrivateFilesChildSetup(gpointer) { umask(077); }

}  // namespace

extern "C" GSubprocess* g_subprocess_launcher_spawnv(GSubprocessLauncher* launcher,
                                                      const gchar* const* argv, GError** error) {
  using Spawn = GSubprocess* (*)(GSubprocessLauncher*, const gchar* const*, GError**);
  static const Spawn spawn = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, duvo3::kSpawnName));
  if (spawn == nullptr) {
    g_set_error(error, G_SPAWN_ERROR, G_SPAWN_ERROR_FAILED, "%s not found", duvo3::kSpawnName);
    return nullptr;
  }
  // A launcher has one child setup. The engine sets none of its own (it starts its processes
  // with a launcher it gives only the descriptors they inherit), so the umask's is the only one.
  if (duvo3::PrepareLaunch(launcher, argv)) {
    g_subprocess_launcher_set_child_setup(launcher, PrivateFilesChildSetup, nullptr, nullptr);
  }
  return spawn(launcher, argv, error);
}
