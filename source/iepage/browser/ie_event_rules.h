// The rules of an IE page's events that need no view: the status codes its navigation errors
// report, and the skip-once marks with which a replayed navigation or a resumed download passes
// its own events by.
#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace duvo3 {

// The codes an IE page reports for a navigation that failed in the network: the internet
// error results (HRESULTs) as signed 32-bit numbers.
inline constexpr std::int32_t IeResult(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
inline constexpr std::int32_t kIeInvalidUrl = IeResult(0x800C0002u);
inline constexpr std::int32_t kIeCannotConnect = IeResult(0x800C0004u);
inline constexpr std::int32_t kIeResourceNotFound = IeResult(0x800C0005u);
inline constexpr std::int32_t kIeObjectNotFound = IeResult(0x800C0006u);
inline constexpr std::int32_t kIeDownloadFailure = IeResult(0x800C0008u);
inline constexpr std::int32_t kIeConnectionTimeout = IeResult(0x800C000Bu);
inline constexpr std::int32_t kIeUnknownProtocol = IeResult(0x800C000Du);
inline constexpr std::int32_t kIeSecurityProblem = IeResult(0x800C000Eu);
inline constexpr std::int32_t kIeInvalidCertificate = IeResult(0x800C0019u);
inline constexpr std::int32_t kIeAccessDenied = IeResult(0x80070005u);

// The code of the engine's error (its domain and code) for "OnNavigateError"; 0 for a load that
// was cancelled, ignored or turned into a download (by the host or the user), which reports
// nothing. An error the table does not know is a failed download of the resource.
std::int32_t IeNavigateErrorCode(GQuark domain, int code);

// The first DocumentComplete of a document and the skip-once marks of one IE page. A mark names
// the URL it lets pass, so it never swallows another navigation's event, and it goes when the
// navigation it waits for has shown that it will not come.
class IeEventMarks {
 public:
  // A navigation decision of the page: true when it passes without an event (the replay of the
  // URL that ReplayBy asked for). Every other navigation ends a replay still on its way.
  bool PassNavigation(const std::string& url);
  // A navigation error: true when it passes without an event (the replay of an error, which
  // shows the error as it is).
  bool PassNavigateError(const std::string& url);
  // A download of the URL: true when it passes without an event (the one ResumeBy asked for).
  bool PassDownload(const std::string& url);
  // A new document was committed: it has not completed, and a resumed download that turned out
  // to be a page waits no longer.
  void Committed();
  // A document completed loading: true for the first completion after its commit, unless its URL
  // is empty, "http://" or "http:///".
  bool Completed(const std::string& url);

  // A replay of the URL that navigates anew: false when one is on its way already (it is made
  // once). The navigation passes its before-navigate event; after an error it passes its error
  // too, which it would otherwise report again and again.
  bool ReplayBy(const std::string& url, bool afterError);
  // A download of the URL asked for anew: it passes its own download event.
  void ResumeBy(const std::string& url);

  // The page's document has completed: only then are its downloads reported.
  bool documentComplete() const { return documentComplete_; }

 private:
  bool documentComplete_ = false;
  std::optional<std::string> skipNavigation_;
  std::optional<std::string> skipNavigateError_;
  std::optional<std::string> skipDownload_;
};

}  // namespace duvo3
