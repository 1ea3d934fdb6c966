// What the engine hands the host about a browser's certificates, resources, downloads and
// logins, and the host's answers to it: the items of a browser's events (engine/browser.h).
#pragma once

#include <glib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace duvo3 {

// A certificate the engine refused for a load, with what the host tells about it.
struct CertificateError {
  std::string url;
  std::string host;
  // A negative network error code (the certificate errors of the host's vocabulary).
  int code = 0;
  std::string subject;
  std::string issuer;
  // Read from the DER form; unset where that form is missing or malformed.
  std::optional<std::vector<std::uint8_t>> serial;
  // Microseconds since 1601-01-01 UTC; unset where the certificate tells none.
  std::optional<std::int64_t> validFrom;
  std::optional<std::int64_t> validUntil;
  std::optional<std::vector<std::uint8_t>> der;
  std::optional<std::vector<std::uint8_t>> pem;
};

// What the host decides about a refused certificate.
class CertificateDecision {
 public:
  virtual ~CertificateDecision() = default;
  // Trusts the certificate for its host from now on and loads `url` again.
  virtual void Allow(const std::string& url) = 0;
  // The load stays failed.
  virtual void Refuse() = 0;
};

// The certificate errors of the host's vocabulary from the TLS flags of a refused certificate.
int CertificateErrorCode(GTlsCertificateFlags flags);
// Whether a URL's host (as GLib gives it: an IPv6 address without its brackets) is this
// machine's loopback: "localhost", 127.0.0.0/8 or ::1. The "allow-insecure-localhost" switch
// accepts the certificate errors of these hosts only.
bool IsLoopbackHost(const std::string& host);
// What the host is told of a certificate refused for a load of `uri` (the certificate may be
// null: only the URL, its host and the code are then told).
CertificateError CertificateErrorOf(const char* uri, GTlsCertificate* certificate,
                                    GTlsCertificateFlags flags);

// How a resource load of a page ended.
inline constexpr int kResourceLoadSuccess = 1;
inline constexpr int kResourceLoadCanceled = 3;
inline constexpr int kResourceLoadFailed = 4;

struct ResourceLoad {
  std::string url;
  int status = kResourceLoadSuccess;
  int httpStatusCode = 0;
  // The length the response announced (0 when it announced none); what measureReceived gives
  // is the length that arrived.
  std::int64_t contentLength = 0;
  // Where the engine can tell it, finds the length of what arrived for the resource (its data,
  // asked of its web process, which copies it) and hands it to `done` later on the main
  // thread; unset for a load that got no answer. Only for someone who listens: it costs a
  // copy of the whole resource.
  std::function<void(std::function<void(std::int64_t received)> done)> measureReceived;
};

// A failed load in the host's error vocabulary: a negative network error code and its name.
struct LoadError {
  int code = 0;
  std::string text;
  // The engine's own error (its domain and code), for hosts with a vocabulary of their own;
  // 0 where no error was given.
  GQuark domain = 0;
  int engineCode = 0;
};
// Maps the engine's error (its domain and code) to the host's code and text; an error the
// table does not know is the generic failure.
LoadError MapLoadError(const GError* error);

// The state of a download at one moment.
struct DownloadItemInfo {
  std::uint32_t id = 0;
  bool isValid = true;
  bool inProgress = false;
  bool complete = false;
  bool canceled = false;
  std::string fullPath;
  std::string url;
  std::string originalUrl;
  std::int64_t receivedBytes = 0;
  std::int64_t totalBytes = -1;  // -1 while the size is not known
  int percentComplete = -1;      // -1 while the size is not known
  std::int64_t currentSpeed = 0;
  std::string suggestedFileName;
  std::string mimeType;
  std::string contentDisposition;
};

// What the host decides about a download.
class DownloadControl {
 public:
  virtual ~DownloadControl() = default;
  // Saves into `path`, or, when that name is taken, under the first free numbered name beside
  // it (CreateFreeFile): a download never replaces a file it did not make, and a failed one
  // removes only its own file. With `showDialog` the user picks the target first, `path` being
  // the proposal (an empty path proposes the suggested name).
  virtual void Continue(const std::string& path, bool showDialog) = 0;
  virtual void Cancel() = 0;
};

// The user's download folder (the home folder when the user has none): where the engine saves
// a download of its own, and never the application's folder, whose files run as its code.
std::string UserDownloadFolder();

// A server or proxy asking for credentials.
struct AuthChallenge {
  std::string originUrl;
  bool isProxy = false;
  // The engine asks again because the credentials it was given were refused.
  bool isRetry = false;
  std::string host;
  int port = 0;
  std::string realm;
  std::string scheme;  // "basic", "digest", "ntlm", "negotiate", ... lower case
};

class AuthCallback {
 public:
  virtual ~AuthCallback() = default;
  virtual void Continue(const std::string& user, const std::string& password) = 0;
  virtual void Cancel() = 0;
};

// A key going down or up in a view, before the page sees it.
struct KeyEvent {
  // The X keysym (GDK keyval) of the key, letters in lower case.
  unsigned keysym = 0;
  bool keyDown = false;
  // The focus is in editable content, as the engine's editor state last reported it.
  bool inEditable = false;
};

}  // namespace duvo3
