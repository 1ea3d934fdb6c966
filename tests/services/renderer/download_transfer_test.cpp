#include "services/renderer/download_transfer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "host/common/app_settings.h"
#include "lib/base/error.h"
#include "lib/base/scoped_environment.h"
#include "lib/base/temp_folder.h"
#include "lib/base/text.h"
#include "services/support/transfer_server.h"

namespace duvo3 {
namespace {

using namespace std::chrono_literals;
using testing::Slurp;
using testing::TempFolder;
using testing::TransferServer;

// The test server's resource: byte i is i % 251, of a later version (i + 7 * version) % 251.
std::string ResourceBytes(std::size_t from, std::size_t to, int version = 0) {
  std::string bytes;
  for (std::size_t i = from; i < to; ++i) bytes += static_cast<char>((i + 7 * version) % 251);
  return bytes;
}

// Empty when `got` is `want`, else where they part: files of a thousand bytes are no message.
std::string Mismatch(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return std::to_string(got.size()) + " bytes for " + std::to_string(want.size()) + ", the first difference at byte " +
         std::to_string(at);
}

std::string Escape(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string result = escaped;
  curl_free(escaped);
  return result;
}

class DownloadTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
    ProcessSettings().exe_folder = folder_.path() + "/";
    folder_.Write("contentType.properties", "application\tapplication/pdf\t.pdf\ntext\ttext/html\t.html,.htm\n");
  }
  void TearDown() override { g_main_context_release(g_main_context_default()); }

  std::shared_ptr<DownloadTask> MakeTask(const std::string& url, const std::string& fileName) {
    return std::make_shared<DownloadTask>("T1", url, fileName, [this](DownloadTask&, const DownloadEvent& event) {
      events_.push_back(event);
      if (onEvent_) onEvent_(event);
    });
  }

  // Runs the script thread's loop until the task's transfer has ended (its final event came).
  void RunToEnd() {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!Ended() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    ASSERT_TRUE(Ended()) << Names();
  }

  bool Ended() const {
    for (const DownloadEvent& event : events_) {
      if (event.name == kDownloadComplete || event.name == kDownloadError) return true;
      if (event.name == kDownloadStateChange && event.number == kTransferStopped) return true;
    }
    return false;
  }

  // The events as "name(value)", a run of OnReceiveData as one entry.
  std::string Names() const {
    std::string text;
    for (const DownloadEvent& event : events_) {
      std::string entry = event.name;
      if (event.name == kDownloadStateChange || event.name == kDownloadError) {
        entry += "(" + std::to_string(event.number) + ")";
      }
      if (text.size() >= entry.size() + 1 && event.name == kDownloadReceiveData &&
          text.compare(text.size() - entry.size() - 1, std::string::npos, entry + " ") == 0) {
        continue;
      }
      text += entry + " ";
    }
    return text;
  }

  // Runs the task until the first bytes of its body came, cancels it there, and gives what its
  // file then holds.
  std::string StopInTheBody(const std::shared_ptr<DownloadTask>& task, const std::string& target) {
    onEvent_ = [&](const DownloadEvent& event) {
      if (event.name == kDownloadStateChange && event.number == kTransferTransferring) task->Cancel();
    };
    EXPECT_TRUE(task->Start());
    RunToEnd();
    onEvent_ = nullptr;
    EXPECT_EQ(task->state(), kTransferStopped);
    return Slurp(target);
  }

  // The value of the last OnReceiveData; 0 without one.
  std::int64_t LastReceived() const {
    std::int64_t last = 0;
    for (const DownloadEvent& event : events_) {
      if (event.name == kDownloadReceiveData) last = event.number;
    }
    return last;
  }

  // The requests the server recorded, oldest first.
  Json::Value Requests(const TransferServer& server) const { return ParseJsonText(server.Fetch("/log")); }

  static std::vector<std::string> Headers(const Json::Value& request) {
    std::vector<std::string> lines;
    for (const Json::Value& pair : request["headers"]) lines.push_back(pair[0].asString() + ": " + pair[1].asString());
    return lines;
  }

  TempFolder folder_;
  testing::ValueGuard<std::string> exeFolder_{ProcessSettings().exe_folder};
  std::vector<DownloadEvent> events_;
  std::function<void(const DownloadEvent&)> onEvent_;
};

TEST_F(DownloadTaskTest, EventsComeInTheirOrderAndTheBodyLandsInTheFile) {
  TransferServer server;
  struct Case {
    const char* name;
    std::string url;
    std::string events;
    int status;
    std::string file;  // what the file holds at the end
  } cases[] = {
      {"success", server.Url("/file?size=300000&chunk=30000&delay=60"),
       "OnStateChange(2) OnStateChange(3) OnReceiveData OnStateChange(4) OnComplete ", 200,
       ResourceBytes(0, 300000)},
      {"not found: the error page is kept", server.Url("/file?size=50&status=404"),
       "OnStateChange(2) OnStateChange(3) OnReceiveData OnStateChange(5) OnError(404) ", 404,
       ResourceBytes(0, 50)},
      {"refused port: nothing answered", "http://127.0.0.1:1/x.bin", "OnStateChange(5) OnError(0) ", 0, ""},
      {"empty resource: no body state", server.Url("/file?size=0"),
       "OnStateChange(2) OnStateChange(4) OnComplete ", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    const std::string target = folder_ / (std::string(c.name).substr(0, 3) + ".bin");
    auto task = MakeTask(c.url, target);
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(Names(), c.events);
    EXPECT_EQ(task->statusCode(), c.status);
    EXPECT_EQ(Slurp(target), c.file);
    EXPECT_EQ(task->receivedLength(), static_cast<std::int64_t>(c.file.size()));
    EXPECT_FALSE(task->working());
    // The last OnReceiveData shows the whole length.
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
      if (it->name == kDownloadReceiveData) {
        EXPECT_EQ(it->number, static_cast<std::int64_t>(c.file.size()));
        break;
      }
    }
  }
}

TEST_F(DownloadTaskTest, AFolderTargetTakesASafeServerName) {
  TransferServer server;
  const std::string guid = "[0-9A-F]{12}[0-9a-f]{4}[0-9A-F]{16}";
  struct Case {
    std::string query;
    std::string name;  // a regular expression for the file's name inside the folder
  } cases[] = {
      {"disposition=" + Escape("attachment; filename=\"Report.PDF\""), "report\\.pdf"},
      {"type=application/pdf", guid + "\\.pdf"},
      {"type=" + Escape("text/html; charset=utf-8"), guid + "\\.unknown"},
      {"type=application/x-nothing", guid + "\\.unknown"},
      {"type=application/pdf&disposition=" + Escape("inline; filename=\"a.txt\""), guid + "\\.pdf"},
      {"disposition=" + Escape("attachment; filename=\"../../evil.txt\""), "evil\\.txt"},
      {"disposition=" + Escape("attachment; filename=\"/etc/x.txt\""), "x\\.txt"},
      {"disposition=" + Escape("attachment; filename=\"..\\..\\x.exe\""), "x\\.exe"},
      {"type=application/pdf&disposition=" + Escape("attachment; filename=\"..\""), guid + "\\.pdf"},
      {"type=application/pdf&disposition=" + Escape("attachment; filename=\"a/\""), guid + "\\.pdf"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    events_.clear();
    const std::string downloads = folder_ / ("in" + std::to_string(++round));
    auto task = MakeTask(server.Url("/file?size=10&" + c.query), downloads);
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(task->state(), kTransferCompleted);
    const std::string path = task->fileName();
    ASSERT_EQ(path.rfind(downloads + "/", 0), 0u) << path;
    EXPECT_TRUE(std::regex_match(path.substr(downloads.size() + 1), std::regex(c.name))) << path;
    EXPECT_EQ(Slurp(path), ResourceBytes(0, 10));
  }
}

// The server's name says which file is written: whatever stood under it, in whatever form, is
// left as it was and the download takes the first free form of the name.
TEST_F(DownloadTaskTest, AServerNameNeverTakesWhatStoodThere) {
  TransferServer server;
  const std::string outside = folder_ / "outside.txt";
  struct Case {
    const char* name;
    std::string served;                 // the server's name for the file
    std::vector<std::string> standing;  // files there before ("dir:" a folder, "link:" a link to outside)
    std::string saved;                  // the name the download must take
  } cases[] = {
      {"a shorter file, ranges announced", "a.bin", {"a.bin"}, "a (1).bin"},
      {"a longer file", "a.bin", {"a.bin=" + std::string(3000, 'x')}, "a (1).bin"},
      {"the name and its first number", "a.bin", {"a.bin", "a (1).bin"}, "a (2).bin"},
      {"a folder of that name", "a.bin", {"dir:a.bin"}, "a (1).bin"},
      {"a link to a file elsewhere", "a.bin", {"link:a.bin"}, "a (1).bin"},
      {"a name without a dot", "notes", {"notes"}, "notes (1)"},
      {"nothing there", "a.bin", {}, "a.bin"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    folder_.Write("outside.txt", "outside");
    const std::string downloads = folder_ / ("taken" + std::to_string(++round));
    std::map<std::string, std::string> before;  // each standing file and what it holds
    for (const std::string& entry : c.standing) {
      if (entry.rfind("dir:", 0) == 0) {
        std::filesystem::create_directories(downloads + "/" + entry.substr(4));
      } else if (entry.rfind("link:", 0) == 0) {
        std::filesystem::create_directories(downloads);
        std::filesystem::create_symlink(outside, downloads + "/" + entry.substr(5));
      } else {
        const std::size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        before[name] = equals == std::string::npos ? "the user's own " + name : entry.substr(equals + 1);
        folder_.Write(downloads.substr(folder_.path().size() + 1) + "/" + name, before[name]);
      }
    }
    auto task = MakeTask(server.Url("/file?size=1000&ranges=1&disposition=" +
                                    Escape("attachment; filename=\"" + c.served + "\"")),
                         downloads);
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(task->state(), kTransferCompleted);
    EXPECT_EQ(task->range(), 0);
    EXPECT_EQ(task->fileName(), downloads + "/" + c.saved);
    EXPECT_EQ(Mismatch(Slurp(downloads + "/" + c.saved), ResourceBytes(0, 1000)), "");
    for (const auto& [name, content] : before) EXPECT_EQ(Slurp(downloads + "/" + name), content) << name;
    EXPECT_EQ(Slurp(outside), "outside");
  }
}

// A later run of a task writes to the file its first run made, and continues it, also when the
// server's name has no dot (which, as a file name the application gave, would be a folder).
TEST_F(DownloadTaskTest, ALaterRunContinuesTheFileItsFirstRunMade) {
  TransferServer server;
  const std::string downloads = folder_ / "own";
  folder_.Write("own/part", "the user's own part");
  auto task = MakeTask(server.Url("/file?size=300000&ranges=1&stall=1000&disposition=" +
                                  Escape("attachment; filename=\"part\"")),
                       downloads);
  const std::string made = downloads + "/part (1)";
  const std::string part = StopInTheBody(task, made);
  ASSERT_EQ(task->state(), kTransferStopped);
  ASSERT_EQ(task->fileName(), made);
  ASSERT_GT(part.size(), 0u);

  server.Fetch("/reset");
  events_.clear();
  task->SetProperty("url", server.Url("/file?size=300000&ranges=1&disposition=" +
                                      Escape("attachment; filename=\"part\"")));
  ASSERT_TRUE(task->Start());
  RunToEnd();
  EXPECT_EQ(task->state(), kTransferCompleted);
  EXPECT_EQ(task->statusCode(), 206);
  EXPECT_EQ(task->range(), static_cast<std::int64_t>(part.size()));
  EXPECT_EQ(task->fileName(), made);
  EXPECT_EQ(Mismatch(Slurp(made), ResourceBytes(0, 300000)), "");
  EXPECT_EQ(Slurp(downloads + "/part"), "the user's own part");
}

// A POST reaches the server once, with no probe: its own answer gives the events of a probe
// and names the file, also at an address that answers only a POST and when the body is large
// enough that libcurl first waits for 100 Continue.
TEST_F(DownloadTaskTest, APostIsSentOnceAndItsAnswerNamesTheFile) {
  TransferServer server;
  struct Case {
    const char* name;
    std::string body;
    bool expect;  // the request asked for 100 Continue
  } cases[] = {
      {"a small body", "q=1", false},
      {"a body that waits for 100 Continue", std::string(2 * 1024 * 1024, 'b'), true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    server.Fetch("/reset");
    const std::string downloads = folder_ / ("posted" + std::to_string(++round));
    auto task = MakeTask(server.Url("/file?size=100&only=POST&disposition=" +
                                    Escape("attachment; filename=\"report.csv\"")),
                         downloads);
    task->SetMethod("POST");
    task->SetPostContent(c.body);
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(Names(), "OnStateChange(2) OnStateChange(3) OnReceiveData OnStateChange(4) OnComplete ");
    EXPECT_EQ(task->state(), kTransferCompleted);
    EXPECT_EQ(task->fileName(), downloads + "/report.csv");
    EXPECT_EQ(Slurp(downloads + "/report.csv"), ResourceBytes(0, 100));
    EXPECT_EQ(task->dataLength(), 100);
    EXPECT_NE(task->ResponseHeaderText().find("content-disposition:attachment;filename=\"report.csv\"\r\n"),
              std::string::npos);
    Json::Value requests = Requests(server);
    ASSERT_EQ(requests.size(), 1u);
    for (const Json::Value& request : requests) {
      EXPECT_EQ(request["method"].asString(), "POST");
      EXPECT_EQ(request["bodyLength"].asUInt64(), c.body.size());
      bool expect = false;
      for (const std::string& line : Headers(request)) expect = expect || line.rfind("Expect: 100", 0) == 0;
      EXPECT_EQ(expect, c.expect);
    }
  }
}

// Only http and https: a file: url copies nothing of this machine into the target, named by
// the application or made in a folder.
TEST_F(DownloadTaskTest, AFileUrlIsRefused) {
  folder_.Write("secret.txt", "a secret of this machine");
  for (const std::string target : {"named/copied.txt", "folder"}) {
    SCOPED_TRACE(target);
    events_.clear();
    auto task = MakeTask("file://" + folder_ / "secret.txt", folder_ / target);
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(Names(), "OnStateChange(5) OnError(0) ");
    const std::string top = folder_ / target.substr(0, target.find('/'));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      if (entry.is_regular_file()) {
        EXPECT_EQ(Slurp(entry.path().string()), "") << entry.path();
      }
    }
  }
}

TEST_F(DownloadTaskTest, ResumesOnlyWhenTheServerTakesRangesAndTheFileIsShort) {
  TransferServer server;
  struct Case {
    const char* name;
    const char* ranges;
    std::size_t existing;
    std::int64_t range;
    const char* rangeHeader;  // empty: none sent
    int status;
  } cases[] = {
      {"resumed", "1", 400, 400, "Range: bytes=400-", 206},
      {"no ranges: truncated", "0", 400, 0, "", 200},
      {"already whole: again in full", "1", 1000, 0, "", 200},
      {"longer than the resource: again in full", "1", 1500, 0, "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    server.Fetch("/reset");
    const std::string target = folder_ / "resume.bin";
    folder_.Write("resume.bin", ResourceBytes(0, c.existing));
    auto task = MakeTask(server.Url(std::string("/file?size=1000&ranges=") + c.ranges), target);
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(task->state(), kTransferCompleted);
    EXPECT_EQ(task->statusCode(), c.status);
    EXPECT_EQ(task->range(), c.range);
    EXPECT_EQ(task->supportRange(), std::string(c.ranges) == "1");
    EXPECT_EQ(task->dataLength(), 1000);
    EXPECT_EQ(task->receivedLength(), 1000);
    EXPECT_EQ(Slurp(target), ResourceBytes(0, 1000));
    Json::Value requests = Requests(server);
    ASSERT_EQ(requests.size(), 2u);  // the probe and the download
    std::vector<std::string> sent = Headers(requests[1]);
    bool hasRange = false;
    for (const std::string& line : sent) hasRange = hasRange || line.rfind("Range:", 0) == 0;
    if (*c.rangeHeader) {
      EXPECT_NE(std::find(sent.begin(), sent.end(), c.rangeHeader), sent.end());
    } else {
      EXPECT_FALSE(hasRange);
    }
  }
}

// A part left by a cancelled download, continued by a new task as after a restart of the host:
// only the part on disk carries anything from the first run. The server may have moved to a
// new version of the resource in between.
TEST_F(DownloadTaskTest, AResumeContinuesOnlyTheVersionTheFileBegan) {
  TransferServer server;
  enum Guard { kNone, kTag, kDate };
  struct Case {
    const char* name;
    std::string query;  // the resource's options, the same in both runs
    bool changed;       // the server moved to version 1 between the runs
    std::string again;  // options of the second run only
    Guard guard;        // what the continuation's If-Range names
    int status;
    TransferState state;
    int version;  // the version the file holds whole at the end; -1: the part stays as it was
  } cases[] = {
      {"tag, unchanged: continued", "ranges=1&etag=1", false, "", kTag, 206, kTransferCompleted, 0},
      {"tag, changed: the new version whole", "ranges=1&etag=1", true, "", kTag, 200, kTransferCompleted, 1},
      {"date only, unchanged: continued", "ranges=1&modified=1", false, "", kDate, 206, kTransferCompleted, 0},
      {"date only, changed: the new version whole", "ranges=1&modified=1", true, "", kDate, 200, kTransferCompleted, 1},
      {"weak tag: the date guards", "ranges=1&etag=weak&modified=1", true, "", kDate, 200, kTransferCompleted, 1},
      {"no validator: a plain range", "ranges=1", false, "", kNone, 206, kTransferCompleted, 0},
      {"ranges announced but ignored: from the start", "ranges=ignored&etag=1", false, "", kTag, 200,
       kTransferCompleted, 0},
      {"an error answer: the part stays", "ranges=1&etag=1", false, "&status=503", kTag, 503, kTransferFailed, -1},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a resource of its own, with versions of its own.
    const std::string rev = "v" + std::to_string(++round);
    const std::string resource = "/file?size=1000&rev=" + rev + "&" + c.query;
    const std::string ifRange = c.guard == kTag    ? "\"" + rev + "-0\""
                                : c.guard == kDate ? "Tue, 14 Nov 2023 22:13:20 GMT"  // version 0's date
                                                   : "";
    const std::string target = folder_ / "versions.bin";
    std::remove(target.c_str());

    // The first run stops in the body: the server sends 300 bytes and waits.
    events_.clear();
    auto first = MakeTask(server.Url(resource + "&stall=300"), target);
    const std::string part = StopInTheBody(first, target);
    ASSERT_EQ(first->state(), kTransferStopped);
    ASSERT_GT(part.size(), 0u);
    ASSERT_EQ(part, ResourceBytes(0, part.size()));

    if (c.changed) server.Fetch("/version?is=1&rev=" + rev);
    server.Fetch("/reset");
    events_.clear();
    auto second = MakeTask(server.Url(resource + c.again), target);
    ASSERT_TRUE(second->Start());
    RunToEnd();
    EXPECT_EQ(second->state(), c.state);
    EXPECT_EQ(second->statusCode(), c.status);
    if (c.version >= 0) {
      const bool continued = c.status == 206;
      EXPECT_EQ(Mismatch(Slurp(target), ResourceBytes(0, 1000, c.version)), "");
      EXPECT_EQ(second->range(), continued ? static_cast<std::int64_t>(part.size()) : 0);
      EXPECT_EQ(second->receivedLength(), 1000);
      // Progress never counts the old part with a body that replaces it.
      EXPECT_EQ(LastReceived(), 1000);
    } else {
      EXPECT_EQ(Mismatch(Slurp(target), part), "");
    }

    Json::Value requests = Requests(server);
    ASSERT_EQ(requests.size(), 2u);  // the probe and the download
    std::vector<std::string> sent;
    for (const std::string& line : Headers(requests[1])) {
      if (line.rfind("Range:", 0) == 0 || line.rfind("If-Range:", 0) == 0) sent.push_back(line);
    }
    std::vector<std::string> expected = {"Range: bytes=" + std::to_string(part.size()) + "-"};
    if (!ifRange.empty()) expected.push_back("If-Range: " + ifRange);
    EXPECT_EQ(sent, expected);
  }
}

// Through a proxy the first answer on the wire is the proxy's to CONNECT; the file must follow
// the server's answer after it.
TEST_F(DownloadTaskTest, AResumeThroughAProxyFollowsTheServersAnswer) {
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(folder_.path()));
  TransferServer server(folder_ / "cert.pem", folder_ / "key.pem");
  TransferServer proxy;
  ScopedEnvironment environment;
  environment.Unset("no_proxy");
  environment.Unset("NO_PROXY");
  environment.Set("https_proxy", proxy.Url(""));
  SetTransfersIgnoreCertificateErrors(true);

  const std::string target = folder_ / "proxied.bin";
  folder_.Write("proxied.bin", ResourceBytes(0, 400));
  auto task = MakeTask(server.Url("/file?size=1000&ranges=1", "https"), target);
  ASSERT_TRUE(task->Start());
  RunToEnd();
  SetTransfersIgnoreCertificateErrors(false);
  EXPECT_EQ(task->state(), kTransferCompleted);
  EXPECT_EQ(task->statusCode(), 206);
  EXPECT_EQ(Mismatch(Slurp(target), ResourceBytes(0, 1000)), "");
  // Both requests, the probe and the download, went by the proxy.
  std::vector<std::string> tunnels;
  for (const Json::Value& request : Requests(proxy)) tunnels.push_back(request["method"].asString());
  EXPECT_EQ(tunnels, (std::vector<std::string>{"CONNECT", "CONNECT"}));
}

TEST_F(DownloadTaskTest, RequestHeadersAndCookieGoOutSortedAndAPostOnce) {
  TransferServer server;
  auto task = MakeTask(server.Url("/file?size=20"), folder_ / "post.bin");
  task->SetRequestHeader("X-B", "2");
  task->SetRequestHeader("X-B", "later value is dropped");
  task->SetHeaderText("X-A: 1\r\n\r\nno colon here\nX-C:3");
  EXPECT_THROW(task->SetHeaderText("X-D: 4\r\nX-E:"), Error);
  task->SetCookie("k=v; other=w");
  task->SetMethod("POST");
  task->SetPostContent("a=1&b=2");
  ASSERT_TRUE(task->Start());
  RunToEnd();
  EXPECT_EQ(task->state(), kTransferCompleted);
  Json::Value requests = Requests(server);
  ASSERT_EQ(requests.size(), 1u);
  for (const Json::Value& request : requests) {
    EXPECT_EQ(request["method"].asString(), "POST");
    EXPECT_EQ(request["body"].asString(), "a=1&b=2");
  }
  for (const Json::Value& request : requests) {
    std::vector<std::string> extra;
    for (const std::string& line : Headers(request)) {
      if (line.rfind("X-", 0) == 0 || line.rfind("Cookie", 0) == 0) extra.push_back(line);
    }
    // "X-C:3" loses the character after its colon; a header with an empty value is one that
    // libcurl leaves out.
    EXPECT_EQ(extra, (std::vector<std::string>{"X-A: 1", "X-B: 2", "X-D: 4", "Cookie: k=v; other=w"}));
  }
}

TEST_F(DownloadTaskTest, APostWithoutContentSendsAnEmptyBody) {
  TransferServer server;
  auto task = MakeTask(server.Url("/file?size=5"), folder_ / "empty-post.bin");
  task->SetMethod("POST");
  ASSERT_TRUE(task->Start());
  RunToEnd();
  EXPECT_EQ(task->state(), kTransferCompleted);
  Json::Value requests = Requests(server);
  ASSERT_EQ(requests.size(), 1u);
  for (const Json::Value& request : requests) {
    EXPECT_EQ(request["method"].asString(), "POST");
    EXPECT_EQ(request["bodyLength"].asInt(), 0);
  }
}

// A POST, which has no probe, continues a file only from what the answer to its task's run
// before told: a new task sends no range and writes the file whole.
TEST_F(DownloadTaskTest, APostContinuesOnlyFromItsRunBefore) {
  TransferServer server;
  const std::string target = folder_ / "posted.bin";
  const std::string url = server.Url("/file?size=100000&ranges=1&chunk=10000&delay=50");
  auto first = MakeTask(url, target);
  first->SetMethod("POST");
  first->SetPostContent("q=1");
  const std::string part = StopInTheBody(first, target);
  ASSERT_EQ(first->state(), kTransferStopped);
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), 100000u);

  struct Case {
    const char* name;
    bool again;  // the stopped task itself starts again; else a new one
    std::string range;
    int status;
  } cases[] = {
      {"the same task: continued", true, "bytes=" + std::to_string(part.size()) + "-", 206},
      {"a new task: whole", false, "", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.Write("posted.bin", part);
    server.Fetch("/reset");
    events_.clear();
    std::shared_ptr<DownloadTask> task = first;
    if (!c.again) {
      task = MakeTask(url, target);
      task->SetMethod("POST");
      task->SetPostContent("q=1");
    }
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(task->state(), kTransferCompleted);
    EXPECT_EQ(task->statusCode(), c.status);
    EXPECT_EQ(task->range(), c.range.empty() ? 0 : static_cast<std::int64_t>(part.size()));
    EXPECT_EQ(task->dataLength(), 100000);
    EXPECT_EQ(task->receivedLength(), 100000);
    EXPECT_EQ(Mismatch(Slurp(target), ResourceBytes(0, 100000)), "");
    EXPECT_EQ(LastReceived(), 100000);
    Json::Value requests = Requests(server);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"].asString(), "POST");
    EXPECT_EQ(requests[0]["body"].asString(), "q=1");
    std::string range;
    for (const std::string& line : Headers(requests[0])) {
      if (line.rfind("Range: ", 0) == 0) range = line.substr(7);
    }
    EXPECT_EQ(range, c.range);
  }
}

// A run that fails leaves nothing it made without writing into it; a file that stood there, or
// one that holds the answer's body, stays.
TEST_F(DownloadTaskTest, AFailedRunRemovesOnlyTheEmptyFileItMade) {
  TransferServer server;
  const std::string nul = Escape(std::string("attachment; filename=\"a") + '\0' + "b.txt\"");
  struct Case {
    const char* name;
    std::string query;
    bool post;
    std::string target;                          // inside the case's folder; "": the folder itself
    std::map<std::string, std::string> standing;  // files there before, and what they hold
    int status;
    std::map<std::string, std::string> after;    // the folder's files at the end
    std::string fileName;                        // the task's at the end, inside the folder
  } cases[] = {
      {"a redirection into a folder", "/redirect?to=/file", false, "", {}, 302, {}, ""},
      {"a redirection posted into a folder", "/redirect?to=/file", true, "", {}, 302, {}, ""},
      {"a NUL in the server's name", "/file?size=10&type=application/pdf&disposition=" + nul, false, "", {}, 0,
       {}, ""},
      {"a redirection into a named file", "/redirect?to=/file", false, "new.bin", {}, 302, {}, "new.bin"},
      {"a redirection into a file that stood there", "/redirect?to=/file", false, "old.bin",
       {{"old.bin", "the user's own"}}, 302, {{"old.bin", ""}}, "old.bin"},
      {"an error page into a folder", "/file?size=20&status=404&disposition=" +
       Escape("attachment; filename=\"e.txt\""), false, "", {}, 404, {{"e.txt", ResourceBytes(0, 20)}}, "e.txt"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    const std::string name = "failed" + std::to_string(++round);
    const std::string folder = folder_ / name;
    std::filesystem::create_directories(folder);
    for (const auto& [file, content] : c.standing) folder_.Write(name + "/" + file, content);
    auto task = MakeTask(server.Url(c.query), c.target.empty() ? folder : folder + "/" + c.target);
    if (c.post) task->SetMethod("POST");
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(task->state(), kTransferFailed);
    EXPECT_EQ(task->statusCode(), c.status);
    std::map<std::string, std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      after[entry.path().filename().string()] = Slurp(entry.path().string());
    }
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(task->fileName(), c.fileName.empty() ? folder : folder + "/" + c.fileName);
  }

  // A folder task whose failed run kept no file names one anew when it starts again, even
  // under the name the failed run had taken.
  events_.clear();
  const std::string folder = folder_ / "again";
  const std::string disposition = "&disposition=" + Escape("attachment; filename=\"notes\"");
  auto task = MakeTask(server.Url("/file?size=0&status=302" + disposition), folder);
  ASSERT_TRUE(task->Start());
  RunToEnd();
  ASSERT_EQ(task->state(), kTransferFailed);
  ASSERT_FALSE(std::filesystem::exists(folder + "/notes"));
  events_.clear();
  task->SetProperty("url", server.Url("/file?size=10" + disposition));
  ASSERT_TRUE(task->Start());
  RunToEnd();
  EXPECT_EQ(task->state(), kTransferCompleted);
  EXPECT_EQ(task->fileName(), folder + "/notes");
  EXPECT_EQ(Slurp(folder + "/notes"), ResourceBytes(0, 10));
}

TEST_F(DownloadTaskTest, CancelStopsTheBodyEvenWhenTheServerStalls) {
  TransferServer server;
  struct Case {
    const char* name;
    const char* query;
  } cases[] = {
      {"slow body", "/file?size=2000000&chunk=20000&delay=50"},
      {"stalled body", "/file?size=2000000&chunk=1000&stall=3000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    const std::string target = folder_ / "cancel.bin";
    auto task = MakeTask(server.Url(c.query), target);
    onEvent_ = [&](const DownloadEvent& event) {
      if (event.name == kDownloadStateChange && event.number == kTransferTransferring) task->Cancel();
    };
    ASSERT_TRUE(task->Start());
    auto begun = std::chrono::steady_clock::now();
    RunToEnd();
    onEvent_ = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 8s);
    EXPECT_EQ(task->state(), kTransferStopped);
    EXPECT_EQ(Names().find("OnComplete"), std::string::npos);
    EXPECT_EQ(Names().find("OnError"), std::string::npos);
    // The part that came stays for a later resume.
    const std::string kept = Slurp(target);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 2000000u);
    EXPECT_EQ(kept, ResourceBytes(0, kept.size()));
  }
}

// Files of this process may grow to `bytes` and no further while it lives: a longer write fails
// as on a full disk (EFBIG instead of ENOSPC), and the process is not signalled for it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit before_{};
  void (*signal_)(int) = SIG_DFL;
};

TEST_F(DownloadTaskTest, AFileTheDiskRefusesFailsTheDownloadWithItsReason) {
  TransferServer server;
  const std::string hostLog = folder_ / "host.log";
  testing::ValueGuard<std::string> log{ProcessSettings().logs.host_log_path};
  ProcessSettings().logs.host_log_path = hostLog;
  struct Case {
    const char* name;
    const char* query;
    rlim_t room;
  } cases[] = {
      // The disk fills in the middle of the body.
      {"refused in the body", "/file?size=300000&chunk=30000&delay=20", 100000},
      // The whole body fits the stream's buffer: only closing the file meets the full disk.
      {"refused when the file is closed", "/file?size=3000", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    std::remove(hostLog.c_str());
    const std::string target = folder_ / "full.bin";
    auto task = MakeTask(server.Url(c.query), target);
    {
      FileSizeLimit limit(c.room);
      ASSERT_TRUE(task->Start());
      RunToEnd();
    }
    EXPECT_EQ(Names().substr(0, 32), "OnStateChange(2) OnStateChange(3");
    EXPECT_NE(Names().find("OnStateChange(5) OnError(200) "), std::string::npos) << Names();
    EXPECT_EQ(Names().find("OnComplete"), std::string::npos);
    EXPECT_EQ(task->state(), kTransferFailed);
    EXPECT_EQ(task->statusCode(), 200);
    EXPECT_NE(Slurp(hostLog).find("\"" + target + "\": File too large"), std::string::npos) << Slurp(hostLog);
  }
}

TEST_F(DownloadTaskTest, CancelBeforeTheHeadersDoesNothing) {
  TransferServer server;
  auto task = MakeTask(server.Url("/file?size=100"), folder_ / "c.bin");
  task->Cancel();
  ASSERT_TRUE(task->Start());
  RunToEnd();
  EXPECT_EQ(task->state(), kTransferCompleted);
}

TEST_F(DownloadTaskTest, AStartWhileRunningDoesNothingAndAfterwardsStartsAgain) {
  TransferServer server;
  const std::string target = folder_ / "twice.bin";
  auto task = MakeTask(server.Url("/file?size=100000&chunk=10000&delay=30"), target);
  ASSERT_TRUE(task->Start());
  EXPECT_FALSE(task->Start());
  task->SetProperty("url", server.Url("/file?size=7"));  // kept while running
  task->SetProperty("fileName", folder_ / "elsewhere.bin");
  RunToEnd();
  EXPECT_EQ(task->state(), kTransferCompleted);
  EXPECT_EQ(task->fileName(), target);
  EXPECT_EQ(Slurp(target).size(), 100000u);
  EXPECT_EQ(Requests(server).size(), 2u);
  // Started again from its own OnComplete: the new probe's header lines join the old ones.
  const std::string firstHeaders = task->ResponseHeaderText();
  events_.clear();
  ASSERT_TRUE(task->Start());
  RunToEnd();
  const std::string bothHeaders = task->ResponseHeaderText();
  EXPECT_EQ(bothHeaders.rfind(firstHeaders, 0), 0u);
  EXPECT_EQ(bothHeaders.substr(firstHeaders.size()).rfind("http/1.1200ok\r\n", 0), 0u);
  EXPECT_EQ(bothHeaders.size() - firstHeaders.size(), firstHeaders.size());
  EXPECT_EQ(Requests(server).size(), 4u);
}

TEST_F(DownloadTaskTest, ANewUrlResetsTheTaskAndRaisesRedirect) {
  TransferServer server;
  auto task = MakeTask(server.Url("/file?size=10"), folder_ / "r.bin");
  ASSERT_TRUE(task->Start());
  RunToEnd();
  ASSERT_EQ(task->state(), kTransferCompleted);
  events_.clear();
  task->SetProperty("url", server.Url("/file?size=10"));  // the same: nothing
  task->SetProperty("url", server.Url("/file?size=11"));
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (events_.empty() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, kDownloadRedirect);
  EXPECT_EQ(events_[0].text, server.Url("/file?size=11"));
  EXPECT_EQ(task->state(), kTransferIdle);
  EXPECT_EQ(task->statusCode(), 0);
  EXPECT_EQ(task->receivedLength(), 0);
  EXPECT_EQ(task->dataLength(), 0);
}

TEST_F(DownloadTaskTest, TransfersTakeTurnsThroughTheirLock) {
  TransferServer server;
  auto first = MakeTask(server.Url("/file?size=100000&chunk=10000&delay=80&n=1"), folder_ / "one.bin");
  std::vector<DownloadEvent> secondEvents;
  auto second = std::make_shared<DownloadTask>(
      "T2", server.Url("/file?size=10&n=2"), folder_ / "two.bin",
      [&](DownloadTask&, const DownloadEvent& event) { secondEvents.push_back(event); });
  ASSERT_TRUE(first->Start());
  // The first holds the lock once its probe's headers came.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (events_.empty() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(second->Start());
  RunToEnd();
  while (second->busy() && std::chrono::steady_clock::now() < deadline + 10s) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(second->state(), kTransferCompleted);
  std::vector<std::string> order;
  for (const Json::Value& request : Requests(server)) order.push_back(request["path"].asString().substr(request["path"].asString().size() - 3));
  EXPECT_EQ(order, (std::vector<std::string>{"n=1", "n=1", "n=2", "n=2"}));
}

TEST_F(DownloadTaskTest, AServerWithAnUntrustedCertificateIsRefusedUnlessTheSwitchSaysSo) {
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(folder_.path()));
  TransferServer server(folder_ / "cert.pem", folder_ / "key.pem");
  struct Case {
    bool ignore;
    TransferState state;
  } cases[] = {{false, kTransferFailed}, {true, kTransferCompleted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignore);
    events_.clear();
    SetTransfersIgnoreCertificateErrors(c.ignore);
    auto task = MakeTask(server.Url("/file?size=10", "https"), folder_ / "tls.bin");
    ASSERT_TRUE(task->Start());
    RunToEnd();
    EXPECT_EQ(task->state(), c.state);
  }
  SetTransfersIgnoreCertificateErrors(false);
}

}  // namespace
}  // namespace duvo3
