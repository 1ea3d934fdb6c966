// What an IE page derives without a view: the file name of a download from the response's
// headers, the internet error codes of the engine's load errors, and the skip-once marks of
// replayed navigations and resumed downloads.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "iepage/browser/ie_download_name.h"
#include "iepage/browser/ie_event_rules.h"

namespace duvo3 {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

const std::map<std::string, std::string> kExtensions = {
    {"application/pdf", ".pdf"},
    {"application/zip", ".zip"},
};

// "GUID" in an expected name stands for 32 hexadecimal digits.
struct NameCase {
  const char* what;
  Headers headers;
  std::string expected;
};

TEST(IeDownloadNameTest, TheNameComesFromTheHeadersAlone) {
  const std::string longName(5000, 'n');
  const std::string longestName(kDownloadNameLimit - 1, 'n');
  const std::vector<NameCase> cases = {
      {"disposition first",
       {{"Content-Disposition", "attachment; filename=report.pdf"}, {"Content-Type", "text/plain"}},
       "report.pdf"},
      {"disposition second",
       {{"Content-Type", "application/pdf"}, {"Content-Disposition", "attachment; filename=report.pdf"}},
       "report.pdf"},
      {"quoted, blanks and capitals",
       {{"Content-Disposition", "attachment; filename=\"Q3 Report.PDF\""}}, "q3report.pdf"},
      {"folders of the server's name are dropped",
       {{"Content-Disposition", "attachment; filename=\"../../etc/passwd\""}}, "passwd"},
      {"a backslash path too",
       {{"Content-Disposition", "attachment; filename=\"C:\\\\temp\\\\x.txt\""}}, "x.txt"},
      {"a name that only leads up is none",
       {{"Content-Disposition", "attachment; filename=\"..\""}}, ""},
      {"inline names no file", {{"Content-Disposition", "inline; filename=a.pdf"}}, ""},
      {"inline with a listed application type",
       {{"Content-Disposition", "inline; filename=a.pdf"}, {"Content-Type", "application/pdf"}},
       "GUID.pdf"},
      {"the extended form names no file", {{"Content-Disposition", "attachment; filename*=UTF-8''a.pdf"}},
       ""},
      {"a listed application type", {{"Content-Type", "application/zip"}}, "GUID.zip"},
      {"an unlisted application type", {{"Content-Type", "application/x-thing"}}, "GUID.unknown"},
      {"a parameter is part of the type looked up",
       {{"Content-Type", "application/pdf; charset=utf-8"}}, "GUID.unknown"},
      {"text/html", {{"Content-Type", "text/html"}}, ""},
      {"no headers", {}, ""},
      {"a 5000-byte name is refused: the type names the file",
       {{"Content-Disposition", "attachment; filename=" + longName}, {"Content-Type", "application/pdf"}},
       "GUID.pdf"},
      {"a 5000-byte name is refused", {{"Content-Disposition", "attachment; filename=" + longName}},
       ""},
      {"a name just below the limit is kept",
       {{"Content-Disposition", "attachment; filename=" + longestName}}, longestName},
  };
  for (const NameCase& c : cases) {
    const std::string name = IeDownloadName(c.headers, kExtensions);
    if (c.expected.rfind("GUID", 0) == 0) {
      const std::regex guid("[0-9A-Fa-f]{32}" + std::regex_replace(c.expected.substr(4), std::regex("\\."), "\\."));
      EXPECT_TRUE(std::regex_match(name, guid)) << c.what << ": " << name;
    } else {
      EXPECT_EQ(name, c.expected) << c.what;
    }
  }
  // Each name of a type is new.
  EXPECT_NE(IeDownloadName({{"Content-Type", "application/zip"}}, kExtensions),
            IeDownloadName({{"Content-Type", "application/zip"}}, kExtensions));
}

struct ErrorCase {
  GQuark domain;
  int code;
  std::int32_t expected;
};

// The codes are the internet error results as signed numbers; the host's own cancels, ignores
// and downloads report nothing.
TEST(IeNavigateErrorCodeTest, EngineErrorsMapToTheInternetErrorCodes) {
  EXPECT_EQ(kIeCannotConnect, -2146697212);
  EXPECT_EQ(kIeResourceNotFound, -2146697211);
  const std::vector<ErrorCase> cases = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, kIeCannotConnect},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, kIeCannotConnect},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, kIeConnectionTimeout},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, kIeResourceNotFound},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, kIeResourceNotFound},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, kIeInvalidCertificate},
      {G_TLS_ERROR, G_TLS_ERROR_HANDSHAKE, kIeSecurityProblem},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, kIeObjectNotFound},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, kIeUnknownProtocol},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, kIeInvalidUrl},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, 0},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, 0},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, 0},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, 0},
      {G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, kIeDownloadFailure},
      {G_FILE_ERROR, G_FILE_ERROR_NOENT, kIeDownloadFailure},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(IeNavigateErrorCode(c.domain, c.code), c.expected)
        << g_quark_to_string(c.domain) << " " << c.code;
  }
}

constexpr const char* kA = "http://a.example/";
constexpr const char* kB = "http://b.example/";

// A replay passes the before-navigate event of its own URL once; any other navigation ends it.
TEST(IeEventMarksTest, AReplayPassesItsOwnNavigationOnce) {
  IeEventMarks marks;
  EXPECT_FALSE(marks.PassNavigation(kA));
  EXPECT_TRUE(marks.ReplayBy(kA, false));
  EXPECT_FALSE(marks.ReplayBy(kA, false)) << "a replay on its way is made once";
  EXPECT_TRUE(marks.PassNavigation(kA));
  EXPECT_FALSE(marks.PassNavigation(kA));

  EXPECT_TRUE(marks.ReplayBy(kA, false));
  EXPECT_FALSE(marks.PassNavigation(kB));
  EXPECT_FALSE(marks.PassNavigation(kA)) << "a mark another navigation ended swallows nothing";
}

// A replay after an error passes that URL's error; the mark swallows no other URL's error and
// goes when a document completes or another navigation starts. A replay of a navigation
// reports its errors.
TEST(IeEventMarksTest, OnlyTheReplayedErrorIsPassed) {
  IeEventMarks marks;
  EXPECT_FALSE(marks.PassNavigateError(kA));
  marks.ReplayBy(kA, true);
  EXPECT_TRUE(marks.PassNavigation(kA));
  EXPECT_FALSE(marks.PassNavigateError(kB));
  EXPECT_FALSE(marks.PassNavigateError(kA)) << "another URL's error ended the mark";

  marks.ReplayBy(kA, true);
  marks.PassNavigation(kA);
  EXPECT_TRUE(marks.PassNavigateError(kA));
  EXPECT_FALSE(marks.PassNavigateError(kA));

  marks.ReplayBy(kA, true);
  marks.PassNavigation(kA);
  marks.Committed();
  EXPECT_TRUE(marks.Completed(kA));
  EXPECT_FALSE(marks.PassNavigateError(kA)) << "the replay completed";

  marks.ReplayBy(kA, true);
  EXPECT_FALSE(marks.PassNavigation(kB));
  EXPECT_FALSE(marks.PassNavigateError(kA)) << "another navigation started";

  marks.ReplayBy(kA, false);
  marks.PassNavigation(kA);
  EXPECT_FALSE(marks.PassNavigateError(kA));
}

// A document completes once after its commit; the empty URL and "http://" forms never do.
TEST(IeEventMarksTest, ADocumentCompletesOnceAfterItsCommit) {
  IeEventMarks marks;
  for (const char* none : {"", "http://", "http:///"}) {
    EXPECT_FALSE(marks.Completed(none)) << none;
    EXPECT_FALSE(marks.documentComplete());
  }
  EXPECT_TRUE(marks.Completed(kA));
  EXPECT_TRUE(marks.documentComplete());
  EXPECT_FALSE(marks.Completed(kA));
  marks.Committed();
  EXPECT_FALSE(marks.documentComplete());
  EXPECT_TRUE(marks.Completed(kB));
}

// A resumed download passes its URL's download once; a page committed meanwhile ends the mark.
TEST(IeEventMarksTest, AResumedDownloadPassesOnce) {
  IeEventMarks marks;
  marks.ResumeBy(kA);
  EXPECT_FALSE(marks.PassDownload(kB));
  EXPECT_TRUE(marks.PassDownload(kA));
  EXPECT_FALSE(marks.PassDownload(kA));
  marks.ResumeBy(kA);
  marks.Committed();
  EXPECT_FALSE(marks.PassDownload(kA));
}

}  // namespace
}  // namespace duvo3
