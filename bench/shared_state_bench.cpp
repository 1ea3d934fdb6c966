// Measures the shared state store: the round trip of a waiting call between two processes
// (call semaphore and call slot) and, as the registry's document grows from
// empty to 1 MB (of window records of about 1 KB, or of shared values of about 100 bytes):
// RegistryGet of a record kept unchanged, RegistryGet after another process changed another
// record or the same one, RegistryPut of a window record, and putStr's write (a small shared
// text). The last line gives putStr's cost with a 400 KB document against the same write
// with an empty one, measured in the same run.
//
// Run: build/bench/duvo3_shared_state_bench [round trips]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/call_semaphore.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBrowser = 1;

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

// The host side: answers every waiting call with its first argument.
void ServeCalls(int fd) {
  while (auto delivery = PipeTransport::ReadDelivery(fd)) {
    const ObjectMessage& message = delivery->message;
    FileCallAnswer(delivery->browserId, message.sequence, ProcessSettings().app_name + message.name,
                   message.Argument(0));
    if (message.Waits()) ReleaseCallSemaphore(delivery->browserId, message.sequence);
  }
}

void RoundTrip(int count) {
  OpenSharedState(kBrowser);
  int toHost[2];
  if (pipe(toHost) != 0) return;
  const pid_t host = fork();
  if (host == 0) {
    close(toHost[1]);
    ServeCalls(toHost[0]);
    _exit(0);
  }
  close(toHost[0]);
  SetPeerTransport(std::make_shared<PipeTransport>(toHost[1]));
  std::vector<double> times;
  int wrong = 0;
  for (int i = -200; i < count; ++i) {
    const ObjectMessage call = ObjectMessage::ForApp("GetValue", true).Add(i);
    const auto start = Clock::now();
    const Json::Value reply = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, kCallTimeout).answer;
    const auto took = Clock::now() - start;
    if (!reply.isInt() || reply.asInt() != i) ++wrong;
    if (i >= 0) times.push_back(Micros(took));
  }
  SetPeerTransport(nullptr);
  close(toHost[1]);
  waitpid(host, nullptr, 0);
  std::printf("waiting call round trip (%d calls): median %.1f us, p90 %.1f us, "
              "p99 %.1f us, wrong answers %d\n",
              count, Percentile(times, 0.5), Percentile(times, 0.9), Percentile(times, 0.99),
              wrong);
}

// A window record whose entry in "winMap" is about 1000 characters of text.
Json::Value WindowRecord(const std::string& name, int value) {
  Json::Value record;
  record["name"] = name;
  record["browserId"] = value;
  record["url"] = "duvo-app://bench/pages/" + name + ".html";
  for (const char* key : {"left", "top", "width", "height", "minWidth", "minHeight"}) {
    record[key] = 100 + value % 50;
  }
  for (int i = 0; i < 24; ++i) record["option" + std::to_string(i)] = "value-of-option";
  const std::size_t size = JsonToText(record).size() + name.size() + 4;
  if (size < 1000) record["padding"] = std::string(1000 - size - 12, 'p');
  return record;
}

std::string WindowName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "w%04d", i);
  return name;
}

// A shared value (customObjMap) whose entry is about 100 characters of text.
Json::Value SharedValue(const std::string& name, int value) {
  Json::Value record;
  record["name"] = name;
  record["data"] = "value " + std::to_string(value) + " " + std::string(80, 'v');
  return record;
}

// What putStr stores: a small text under an upper-cased name.
Json::Value SmallText(int value) {
  Json::Value record;
  record["name"] = "PUTSTR_KEY";
  record["data"] = "text " + std::to_string(value);
  return record;
}

// Another process that changes the registry whenever it is asked to: `change(n)` at the n-th
// request.
template <typename ChangeFn>
struct Changer {
  explicit Changer(ChangeFn fn) : change(fn) {}
  ChangeFn change;
  pid_t pid = -1;
  int ask = -1;
  int done = -1;

  void Start() {
    int a[2], d[2];
    if (pipe(a) != 0 || pipe(d) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(a[1]);
      close(d[0]);
      char byte;
      int n = 0;
      while (read(a[0], &byte, 1) == 1) {
        if (!change(++n)) _exit(1);
        if (write(d[1], &byte, 1) != 1) break;
      }
      _exit(0);
    }
    close(a[0]);
    close(d[1]);
    ask = a[1];
    done = d[0];
  }
  void ChangeNow() {
    char byte = 1;
    if (write(ask, &byte, 1) != 1 || read(done, &byte, 1) != 1) std::abort();
  }
  void Stop() {
    close(ask);
    close(done);
    waitpid(pid, nullptr, 0);
  }
};

enum class Shape { kWindows, kValues };

struct Costs {
  std::size_t textSize = 0;
  double getUnchanged = 0, getAfterOther = 0, getAfterSame = 0, putWin = 0, putStr = 0;
};

// Medians of each operation on a fresh store that holds about `bytes` of text.
Costs RegistryCosts(std::size_t bytes, Shape shape, int rounds) {
  static int store = 0;
  CloseAppRegistry();
  CloseReplyStore();
  ProcessSettings().app_id = "duvo3-shared-state-bench-" + std::to_string(getpid()) + "-" +
                             std::to_string(++store);
  Json::Value app;
  app["name"] = "bench";
  RegistryPut("app", app);
  const bool windows = shape == Shape::kWindows;
  const std::size_t unit = windows ? 1000 : 100;
  const int records = static_cast<int>(bytes / unit);
  for (int i = 0; i < records; ++i) {
    const bool ok = windows ? RegistryPut("win", WindowRecord(WindowName(i), i))
                            : RegistryPut("customObj", SharedValue("V" + std::to_string(i), i));
    if (!ok) std::abort();
  }
  // The probe is a window record in either shape.
  const std::string probe = windows && records > 0 ? WindowName(records / 2) : "probe";
  if (!windows || records == 0) RegistryPut("win", WindowRecord(probe, 0));
  Costs costs;
  costs.textSize = JsonToText(RegistryGet("app", "")).size();

  std::vector<double> unchanged, afterOther, afterSame, putWin, putStr;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    Json::Value record = RegistryGet("win", probe);
    unchanged.push_back(Micros(Clock::now() - start));
    if (record.isNull()) std::abort();
  }
  auto measureAfter = [&](auto change, std::vector<double>& times) {
    Changer changer(change);
    changer.Start();
    for (int i = 0; i < rounds; ++i) {
      changer.ChangeNow();
      auto start = Clock::now();
      Json::Value record = RegistryGet("win", probe);
      times.push_back(Micros(Clock::now() - start));
      if (record.isNull()) std::abort();
    }
    changer.Stop();
  };
  measureAfter([](int n) {
    Json::Value value;
    value["name"] = "counter";
    value["data"] = n;
    return RegistryPut("customObj", value);
  }, afterOther);
  measureAfter([&probe](int n) { return RegistryPut("win", WindowRecord(probe, n)); }, afterSame);
  for (int i = 0; i < rounds; ++i) {
    Json::Value record = WindowRecord(probe, i);
    auto start = Clock::now();
    if (!RegistryPut("win", record)) std::abort();
    putWin.push_back(Micros(Clock::now() - start));
  }
  for (int i = 0; i < rounds; ++i) {
    Json::Value record = SmallText(i);
    auto start = Clock::now();
    if (!RegistryPut("customObj", record)) std::abort();
    putStr.push_back(Micros(Clock::now() - start));
  }
  costs.getUnchanged = Percentile(unchanged, 0.5);
  costs.getAfterOther = Percentile(afterOther, 0.5);
  costs.getAfterSame = Percentile(afterSame, 0.5);
  costs.putWin = Percentile(putWin, 0.5);
  costs.putStr = Percentile(putStr, 0.5);
  return costs;
}

void PrintCosts(const char* shape, const Costs& costs) {
  std::printf("%-8s %9zu %10.1f %12.1f %12.1f %10.1f %10.1f\n", shape, costs.textSize,
              costs.getUnchanged, costs.getAfterOther, costs.getAfterSame, costs.putWin,
              costs.putStr);
}

void RegistryGrowth(int rounds) {
  std::printf("\nregistry cost as the document grows (medians in us; 'after' = RegistryGet of a "
              "window record after another process's RegistryPut)\n");
  std::printf("%-8s %9s %10s %12s %12s %10s %10s\n", "records", "text", "get", "after other",
              "after same", "put win", "putStr");
  for (std::size_t bytes : {std::size_t{1000}, std::size_t{10000}, std::size_t{100000},
                            std::size_t{400000}, std::size_t{1000000}}) {
    PrintCosts("windows", RegistryCosts(bytes - bytes / 20, Shape::kWindows, rounds));
    PrintCosts("values", RegistryCosts(bytes - bytes / 20, Shape::kValues, rounds));
  }
  // putStr with a 400 KB document against the same write with an empty one, side by side.
  const Costs empty = RegistryCosts(0, Shape::kValues, rounds);
  const Costs windows = RegistryCosts(400000, Shape::kWindows, rounds);
  const Costs values = RegistryCosts(400000, Shape::kValues, rounds);
  std::printf("\nputStr: empty document %.1f us; 400 KB of windows %.1f us (%.2fx); 400 KB of "
              "shared values %.1f us (%.2fx)\n",
              empty.putStr, windows.putStr, windows.putStr / empty.putStr, values.putStr,
              values.putStr / empty.putStr);
}

}  // namespace
}  // namespace duvo3

int main(int argc, char** argv) {
  using namespace duvo3;
  const int calls = argc > 1 ? std::atoi(argv[1]) : 5000;
  ProcessSettings().app_id = "duvo3-shared-state-bench-" + std::to_string(getpid());
  RoundTrip(calls > 0 ? calls : 5000);
  RegistryGrowth(500);
  CloseAppRegistry();
  CloseReplyStore();
  return 0;
}
