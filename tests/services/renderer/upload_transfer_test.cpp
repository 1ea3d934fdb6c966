/*
 * Tests for the upload task, driven against a local transfer server, a stalled listener or a
 * refused port. RecordedTask installs an event sink that turns each UploadEvent into a text line,
 * so a test can compare the whole event sequence as one joined string. RunToEnd pumps the default
 * GLib main context, which is where the sink runs, until the run has ended and the task has
 * stopped working. The server's "/log" JSON then shows what actually arrived: method, parts,
 * headers and body length.
 */
#include "services/renderer/upload_transfer.h"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/base/temp_folder.h"
#include "services/renderer/transfer_common.h"
#include "services/support/transfer_server.h"

namespace duvo3 {
namespace {

using testing::TempFolder;
using testing::TransferServer;

// A task whose events are written down as the script thread receives them: "OnStateChange 3",
// "OnSendData", "OnError 404", ...
struct RecordedTask {
  // Shared with the sink only through this struct, so the struct must stay at one address while
  // the task can still post events, because the sink captures this.
  std::shared_ptr<UploadTask> task;
  std::vector<std::string> events;
  // Holds every OnSendData length, including those whose event line was folded away.
  std::vector<std::int64_t> sentLengths;  // the sentLength of each "OnSendData"
  // Optional extra handler, called only for events that produced a new line, so only the first
  // OnSendData of a run reaches it.
  std::function<void(UploadTask&, const UploadEvent&)> onEvent;

  RecordedTask(const std::string& url, const std::string& fileName)
      : task(std::make_shared<UploadTask>("0123456789ABCDEF0123456789ABCDEF", url, fileName)) {
    task->SetEventSink([this](UploadTask& t, const UploadEvent& event) {
      std::string line = event.name;
      if (event.name == kUploadStateChange || event.name == kUploadError) {
        line += " " + std::to_string(event.number);
      }
      if (event.name == kUploadRedirect) line += " " + event.text;
      if (event.name == kUploadSendData) {
        sentLengths.push_back(event.number);
        // Consecutive OnSendData events collapse into one entry, which keeps sequences comparable
        // whatever the chunking; a 3 MiB and an empty file both yield a single "OnSendData".
        if (!events.empty() && events.back() == kUploadSendData) return;  // a run counts once
      }
      events.push_back(line);
      if (onEvent) onEvent(t, event);
    });
  }

  // A run counts as ended on OnComplete, on any OnError (rfind at 0 is a prefix test) or on a
  // change to state 6, which is what a cancel ends with.
  bool Ended() const {
    for (const std::string& event : events) {
      if (event == kUploadComplete || event.rfind(kUploadError, 0) == 0 ||
          event == std::string(kUploadStateChange) + " 6") {
        return true;
      }
    }
    return false;
  }

  // Runs the script thread's loop until the run ended (and the transfer thread let go).
  void RunToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waiting for working() to turn false as well makes sure the transfer thread has let go. The
    // 30 second deadline keeps a hung run from blocking the suite.
    while ((!Ended() || task->working()) && std::chrono::steady_clock::now() < deadline) {
      // A non-blocking iteration returns FALSE when nothing was dispatched; the 2 ms sleep keeps
      // the loop from spinning.
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Events posted just before the end still come.
    for (int i = 0; i < 20; ++i) {
      // About 100 ms of extra draining (20 rounds of 5 ms) so late events still land before the
      // assertions.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(Ended()) << "the upload did not end";
  }
};

std::string Joined(const std::vector<std::string>& events) {
  std::string text;
  // Separates entries with ", ", e.g. {"a","b"} gives "a, b"; no entries give "".
  for (const std::string& event : events) text += (text.empty() ? "" : ", ") + event;
  return text;
}

Json::Value ServerLog(const TransferServer& server) {
  Json::Value log;
  // If the reply does not parse, log stays null and size() is 0.
  Json::Reader().parse(server.Fetch("/log"), log);
  return log;
}

// A TCP socket bound to a free port of the loopback address.
int BoundLoopbackSocket(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the zeroed address, so bind lets the kernel choose a free one, which
  // getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// A port that refuses connections: bound once, then closed.
int RefusedPort() {
  int port = 0;
  // Closing frees the port, so nothing listens there when the upload connects.
  close(BoundLoopbackSocket(port));
  return port;
}

// A server that accepts the connection into its backlog and never reads: the upload stalls
// once the socket buffers are full.
class StalledServer {
 public:
  // listen without accept: the kernel still completes connections into the backlog of 4, so the
  // client connects and writes until the socket buffers fill.
  StalledServer() : fd_(BoundLoopbackSocket(port_)) { listen(fd_, 4); }
  ~StalledServer() { close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/upload"; }

 private:
  int port_ = 0;
  int fd_ = -1;
};

TEST(UploadTransferTest, ServerReceivesTheFileAsPartFileWithItsBaseNameTypeHeadersAndCookie) {
  TransferServer server;
  TempFolder folder;
  // The explicit length 23 keeps the embedded NUL and CRLF, so the check covers binary-exact
  // transfer and not just text.
  const std::string content = std::string("first line\r\nsecond\0line", 23) + std::string(5000, 'z');
  folder.Write("in/report.txt", content);
  RecordedTask upload(server.Url("/upload"), folder / "in/report.txt");
  upload.task->SetRequestHeader("X-B", "2");
  upload.task->SetRequestHeader("X-A", "1");
  // A second value for X-A: the expected header text shows X-A sent once with its first value, and
  // ahead of X-B although X-B was set first.
  upload.task->SetRequestHeader("X-A", "later");
  upload.task->SetCookie("session=abc");
  upload.task->Start();
  upload.RunToEnd();

  Json::Value log = ServerLog(server);
  ASSERT_EQ(log.size(), 1u) << log;
  const Json::Value& request = log[0];
  EXPECT_EQ(request["method"].asString(), "POST");
  ASSERT_EQ(request["parts"].size(), 1u) << request;
  const Json::Value& part = request["parts"][0];
  EXPECT_EQ(part["name"].asString(), "file");
  EXPECT_EQ(part["filename"].asString(), "report.txt");
  EXPECT_EQ(part["contentType"].asString(), "text/plain");
  EXPECT_EQ(part["text"].asString(), content);
  std::vector<std::string> sent;
  for (const Json::Value& header : request["headers"]) {
    const std::string name = header[0].asString();
    if (name == "X-A" || name == "X-B" || name == "Cookie") sent.push_back(name + ": " + header[1].asString());
  }
  EXPECT_EQ(Joined(sent), "X-A: 1, X-B: 2, Cookie: session=abc");
  // The whole request body was counted, part headers and boundaries included.
  EXPECT_EQ(upload.task->sentLength(), request["bodyLength"].asInt64());
  EXPECT_EQ(upload.task->dataLength(), upload.task->sentLength());
  // Greater than the file size because the count includes the multipart boundaries and part
  // headers.
  EXPECT_GT(upload.task->sentLength(), static_cast<std::int64_t>(content.size()));
}

TEST(UploadTransferTest, PartTypeFollowsTheExtension) {
  TransferServer server;
  TempFolder folder;
  const struct {
    const char* file;
    const char* type;
  } cases[] = {
      {"picture.png", "image/png"},
      {"page.html", "text/html"},
      {"paper.pdf", "application/pdf"},
      {"data.bin", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.file);
    // Clearing the log lets each row expect exactly one logged request.
    server.Fetch("/reset");
    folder.Write(row.file, "bytes");
    RecordedTask upload(server.Url("/upload"), folder / row.file);
    upload.task->Start();
    upload.RunToEnd();
    Json::Value log = ServerLog(server);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["parts"][0]["filename"].asString(), row.file);
    EXPECT_EQ(log[0]["parts"][0]["contentType"].asString(), row.type);
  }
}

TEST(UploadTransferTest, SuccessRaisesStartedTransferringDataCompletedInOrder) {
  TransferServer server;
  TempFolder folder;
  folder.Write("empty.txt", "");
  // 3 << 20 is 3 MiB, enough for many send chunks, yet the events must match those of the empty
  // file.
  folder.Write("big.bin", std::string(3 << 20, 'b'));
  for (const char* file : {"empty.txt", "big.bin"}) {
    SCOPED_TRACE(file);
    RecordedTask upload(server.Url("/upload"), folder / file);
    upload.task->Start();
    upload.RunToEnd();
    EXPECT_EQ(Joined(upload.events),
              "OnStateChange 1, OnStateChange 3, OnSendData, OnStateChange 4, OnComplete");
    EXPECT_EQ(upload.task->state(), kTransferCompleted);
    EXPECT_EQ(upload.task->statusCode(), 200);
    EXPECT_FALSE(upload.task->working());
    // The last "OnSendData" shows the whole body sent.
    ASSERT_FALSE(upload.sentLengths.empty());
    EXPECT_EQ(upload.sentLengths.back(), upload.task->dataLength());
  }
}

TEST(UploadTransferTest, AnySuccessStatusCompletesAndOthersFailWithTheirStatus) {
  TransferServer server;
  TempFolder folder;
  folder.Write("a.txt", "abc");
  const struct {
    int status;
    int state;
    const char* last;
  } cases[] = {
      {200, kTransferCompleted, "OnComplete"},
      {201, kTransferCompleted, "OnComplete"},
      {204, kTransferCompleted, "OnComplete"},
      {302, kTransferFailed, "OnError 302"},
      {404, kTransferFailed, "OnError 404"},
      {500, kTransferFailed, "OnError 500"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.status);
    RecordedTask upload(server.Url("/upload?status=" + std::to_string(row.status)), folder / "a.txt");
    upload.task->Start();
    upload.RunToEnd();
    EXPECT_EQ(upload.task->state(), row.state);
    EXPECT_EQ(upload.task->statusCode(), row.status);
    ASSERT_FALSE(upload.events.empty());
    EXPECT_EQ(upload.events.back(), row.last) << Joined(upload.events);
    // The event before the last is the change into the final state, so the state event comes
    // before OnComplete or OnError.
    EXPECT_EQ(upload.events[upload.events.size() - 2],
              std::string(kUploadStateChange) + " " + std::to_string(row.state));
  }
}

TEST(UploadTransferTest, RefusedPortFailsWithStatusZero) {
  TempFolder folder;
  folder.Write("a.txt", "abc");
  RecordedTask upload("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/upload", folder / "a.txt");
  upload.task->Start();
  upload.RunToEnd();
  // No state 3: the connection never opens, and statusCode stays 0 since no HTTP reply exists.
  EXPECT_EQ(Joined(upload.events), "OnStateChange 1, OnStateChange 5, OnError 0");
  EXPECT_EQ(upload.task->statusCode(), 0);
  EXPECT_FALSE(upload.task->working());
}

TEST(UploadTransferTest, UntrustedCertificateFailsUnlessTheInstallationIgnoresCertificateErrors) {
  TempFolder folder;
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(folder.path()));
  TransferServer server(folder / "cert.pem", folder / "key.pem");
  folder.Write("a.txt", "abc");
  const struct {
    bool ignore;
    const char* events;
  } cases[] = {
      {false, "OnStateChange 1, OnStateChange 5, OnError 0"},
      {true, "OnStateChange 1, OnStateChange 3, OnSendData, OnStateChange 4, OnComplete"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.ignore);
    // A process-wide switch, reset after the loop so later tests see the default.
    SetTransfersIgnoreCertificateErrors(row.ignore);
    RecordedTask upload(server.Url("/upload", "https"), folder / "a.txt");
    upload.task->Start();
    upload.RunToEnd();
    EXPECT_EQ(Joined(upload.events), row.events);
  }
  SetTransfersIgnoreCertificateErrors(false);
}

TEST(UploadTransferTest, UnreadableSourceFailsAtOnceAndSendsNothing) {
  TransferServer server;
  TempFolder folder;
  folder.Write("sub/inner.txt", "x");
  // A file that went after the task was made, and a folder.
  for (const std::string& source : {folder / "gone.txt", folder / "sub"}) {
    SCOPED_TRACE(source);
    RecordedTask upload(server.Url("/upload"), source);
    upload.task->Start();
    upload.RunToEnd();
    // The source check fails before any connection, so not even state 1 is raised, and the empty
    // server log confirms nothing was sent.
    EXPECT_EQ(Joined(upload.events), "OnStateChange 5, OnError 0");
    EXPECT_FALSE(upload.task->working());
  }
  EXPECT_EQ(ServerLog(server).size(), 0u);
}

TEST(UploadTransferTest, CancelStopsAStalledUploadWithoutErrorOrCompletion) {
  StalledServer server;
  TempFolder folder;
  // More than the socket buffers of both ends hold, so the server's silence stalls the body.
  folder.Write("big.bin", std::string(64 << 20, 'c'));
  RecordedTask upload(server.Url(), folder / "big.bin");
  // A cancel before the run began does nothing.
  upload.task->Cancel();
  upload.onEvent = [](UploadTask& task, const UploadEvent& event) {
    // Cancelling from inside the sink on the Transferring change shows that Cancel may be called
    // on the script thread mid-run.
    if (event.name == kUploadStateChange && event.number == kTransferTransferring) task.Cancel();
  };
  const auto begun = std::chrono::steady_clock::now();
  upload.task->Start();
  upload.RunToEnd();
  // Under 10 seconds shows the cancel does not wait for the stalled socket to drain.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
  EXPECT_EQ(upload.events.back(), std::string(kUploadStateChange) + " 6") << Joined(upload.events);
  for (const std::string& event : upload.events) {
    EXPECT_NE(event, kUploadComplete);
    EXPECT_NE(event.rfind(kUploadError, 0), 0u) << event;
  }
  EXPECT_EQ(upload.task->state(), kTransferStopped);
  // Less sent than the body holds shows the body was stopped partway.
  EXPECT_LT(upload.task->sentLength(), upload.task->dataLength());
}

TEST(UploadTransferTest, UploadsTakeTurnsThroughTheUploadLock) {
  StalledServer stalled;
  TransferServer server;
  TempFolder folder;
  folder.Write("big.bin", std::string(64 << 20, 'c'));
  folder.Write("small.txt", "small");
  RecordedTask first(stalled.Url(), folder / "big.bin");
  RecordedTask second(server.Url("/upload"), folder / "small.txt");
  std::vector<std::string> order;
  first.onEvent = [&](UploadTask&, const UploadEvent& event) {
    if (event.name != kUploadStateChange) return;
    order.push_back("first " + std::to_string(event.number));
    // The second starts while the first holds the lock, which lets go when it is cancelled;
    // what the second sends is what it holds when its turn comes.
    if (event.number == kTransferTransferring) {
      // The second task starts while the first holds the lock, and its URL is rewritten only
      // afterwards. The log's "late=1" path proves the URL is read when the second task's turn
      // comes, not at Start.
      second.task->Start();
      second.task->SetUrl(server.Url("/upload?late=1"));
      // After 500 ms the main loop cancels the first task, which releases the lock. The raw
      // pointer stays valid because first lives until the test ends.
      g_timeout_add(500, [](gpointer data) -> gboolean {
        static_cast<UploadTask*>(data)->Cancel();
        return G_SOURCE_REMOVE;
      }, first.task.get());
    }
  };
  second.onEvent = [&](UploadTask&, const UploadEvent& event) {
    if (event.name == kUploadStateChange) order.push_back("second " + std::to_string(event.number));
  };
  first.task->Start();
  first.RunToEnd();
  second.RunToEnd();
  // The second task raises even state 1 only after the first reached 6, so waiting for the lock
  // happens before the run is announced.
  EXPECT_EQ(Joined(order), "first 1, first 3, first 6, second 1, second 3, second 4");
  Json::Value log = ServerLog(server);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["path"].asString(), "/upload?late=1");
}

TEST(UploadTransferTest, StartWhileRunningDoesNothingAndAFinishedTaskRunsAgain) {
  TransferServer server;
  TempFolder folder;
  folder.Write("a.txt", std::string(1 << 20, 'a'));
  RecordedTask upload(server.Url("/upload"), folder / "a.txt");
  upload.task->Start();
  // Ignored while the first run is active; one logged request proves it.
  upload.task->Start();
  upload.RunToEnd();
  EXPECT_EQ(ServerLog(server).size(), 1u);
  EXPECT_EQ(Joined(upload.events),
            "OnStateChange 1, OnStateChange 3, OnSendData, OnStateChange 4, OnComplete");
  // Once ended, the task starts again with its headers kept.
  upload.events.clear();
  upload.task->Start();
  upload.RunToEnd();
  EXPECT_EQ(ServerLog(server).size(), 2u);
  EXPECT_EQ(upload.events.back(), kUploadComplete);
}

TEST(UploadTransferTest, UrlWriteRaisesRedirectOnlyWhenItChanges) {
  // Never started, so port 1 is never contacted; the calls only change fields and raise events.
  RecordedTask upload("http://127.0.0.1:1/a", "/nonexistent");
  upload.task->SetUrl("http://127.0.0.1:1/a");
  upload.task->SetUrl("http://127.0.0.1:1/b");
  upload.task->SetFileName("/other");
  // Events arrive through the main context, so the loop waits up to about 50 rounds of 2 ms for
  // the first one.
  for (int i = 0; i < 50 && upload.events.empty(); ++i) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Setting the same URL raises nothing, and SetFileName raises no event at all.
  EXPECT_EQ(Joined(upload.events), "OnRedirect http://127.0.0.1:1/b");
  EXPECT_EQ(upload.task->url(), "http://127.0.0.1:1/b");
  EXPECT_EQ(upload.task->fileName(), "/other");
  EXPECT_EQ(upload.task->state(), kTransferIdle);
}

}  // namespace
}  // namespace duvo3
