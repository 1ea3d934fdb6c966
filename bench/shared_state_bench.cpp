// Measures the shared state store: the round trip of a waiting call between two processes
// (call semaphore and call slot) and RegistryGet / RegistryPut at 1, 100 and
// 1000 window records of about 1 KB each.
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

// Another process that changes the registry whenever it is asked to.
struct Changer {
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
        Json::Value value;
        value["name"] = "counter";
        value["data"] = ++n;
        RegistryPut("customObj", value);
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

void RegistryCosts(int records) {
  Json::Value app;
  app["name"] = "bench";
  RegistryPut("app", app);
  for (int i = 0; i < records; ++i) RegistryPut("win", WindowRecord(WindowName(i), i));
  const std::size_t textSize = JsonToText(RegistryGet("app", "")).size();
  const int rounds = records >= 1000 ? 200 : 2000;
  const std::string probe = WindowName(records / 2);

  std::vector<double> unchanged, changed, put;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    Json::Value record = RegistryGet("win", probe);
    unchanged.push_back(Micros(Clock::now() - start));
    if (record.isNull()) std::abort();
  }
  Changer changer;
  changer.Start();
  for (int i = 0; i < rounds; ++i) {
    changer.ChangeNow();
    auto start = Clock::now();
    Json::Value record = RegistryGet("win", probe);
    changed.push_back(Micros(Clock::now() - start));
    if (record.isNull()) std::abort();
  }
  changer.Stop();
  for (int i = 0; i < rounds; ++i) {
    Json::Value record = WindowRecord(probe, i);
    auto start = Clock::now();
    if (!RegistryPut("win", record)) std::abort();
    put.push_back(Micros(Clock::now() - start));
  }
  std::printf("%5d window records (%8zu bytes of text): RegistryGet unchanged %9.1f us, "
              "RegistryGet after another process's change %9.1f us, RegistryPut %9.1f us "
              "(medians)\n",
              records, textSize, Percentile(unchanged, 0.5), Percentile(changed, 0.5),
              Percentile(put, 0.5));
}

}  // namespace
}  // namespace duvo3

int main(int argc, char** argv) {
  using namespace duvo3;
  const int calls = argc > 1 ? std::atoi(argv[1]) : 5000;
  ProcessSettings().app_id = "duvo3-shared-state-bench";
  RoundTrip(calls > 0 ? calls : 5000);
  for (int records : {1, 100, 1000}) RegistryCosts(records);
  CloseAppRegistry();
  CloseReplyStore();
  return 0;
}
