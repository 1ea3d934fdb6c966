/*
 * Maps an engine error's domain and code to the status code an IE page reports, by scanning a
 * table in order, and keeps one page's skip-once marks. ReplayBy and ResumeBy set marks naming a
 * URL; the Pass methods consume them as the matching events arrive. Committed and Completed track
 * whether the current document has finished loading.
 */
#include "iepage/browser/ie_event_rules.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace duvo3 {

namespace {

// The domain is a function because the GLib and WebKit error domains are quarks obtained by a
// call, not constants a static table can hold.
struct ErrorRow {
  GQuark (*domain)();
  int engineCode;  // kAnyError: every code of the domain
  std::int32_t code;
};

inline constexpr int kAnyError = -1;

GQuark IoDomain() { return G_IO_ERROR; }
GQuark ResolverDomain() { return G_RESOLVER_ERROR; }
GQuark TlsDomain() { return G_TLS_ERROR; }
GQuark NetworkDomain() { return WEBKIT_NETWORK_ERROR; }
GQuark PolicyDomain() { return WEBKIT_POLICY_ERROR; }

// The first row of the domain and code counts.
const ErrorRow kErrorRows[] = {
    {NetworkDomain, WEBKIT_NETWORK_ERROR_CANCELLED, 0},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, kIeObjectNotFound},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, kIeUnknownProtocol},
    {NetworkDomain, WEBKIT_NETWORK_ERROR_TRANSPORT, kIeDownloadFailure},
    {PolicyDomain, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, 0},
    {PolicyDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, 0},
    {PolicyDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, kIeUnknownProtocol},
    {PolicyDomain, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, kIeInvalidUrl},
    {IoDomain, G_IO_ERROR_CANCELLED, 0},
    {IoDomain, G_IO_ERROR_CONNECTION_REFUSED, kIeCannotConnect},
    {IoDomain, G_IO_ERROR_HOST_UNREACHABLE, kIeCannotConnect},
    {IoDomain, G_IO_ERROR_NETWORK_UNREACHABLE, kIeCannotConnect},
    {IoDomain, G_IO_ERROR_TIMED_OUT, kIeConnectionTimeout},
    {IoDomain, G_IO_ERROR_CONNECTION_CLOSED, kIeDownloadFailure},
    {IoDomain, G_IO_ERROR_BROKEN_PIPE, kIeDownloadFailure},
    {IoDomain, G_IO_ERROR_NOT_FOUND, kIeObjectNotFound},
    {IoDomain, G_IO_ERROR_PERMISSION_DENIED, kIeAccessDenied},
    // A name that does not resolve is a resource not found, as the internet layer reports it.
    {ResolverDomain, kAnyError, kIeResourceNotFound},
    {TlsDomain, G_TLS_ERROR_BAD_CERTIFICATE, kIeInvalidCertificate},
    {TlsDomain, kAnyError, kIeSecurityProblem},
};

// An unset mark matches no URL.
bool Matches(const std::optional<std::string>& mark, const std::string& url) {
  return mark && *mark == url;
}

}  // namespace

// The first matching row wins: a TLS bad-certificate error gives kIeInvalidCertificate because its
// row comes before the TLS catch-all row. An error matching no row gives kIeDownloadFailure.
std::int32_t IeNavigateErrorCode(GQuark domain, int code) {
  for (const ErrorRow& row : kErrorRows) {
    if (domain == row.domain() && (row.engineCode == kAnyError || code == row.engineCode)) {
      return row.code;
    }
  }
  return kIeDownloadFailure;
}

// Any navigation spends the navigation mark. The error mark survives only when this navigation is
// to its URL, so a pending error replay of one URL ends when another URL navigates.
bool IeEventMarks::PassNavigation(const std::string& url) {
  const bool replayed = Matches(skipNavigation_, url);
  skipNavigation_.reset();
  if (!Matches(skipNavigateError_, url)) skipNavigateError_.reset();
  return replayed;
}

bool IeEventMarks::PassNavigateError(const std::string& url) {
  const bool replayed = Matches(skipNavigateError_, url);
  skipNavigateError_.reset();
  return replayed;
}

// A download of another URL leaves this mark in place; only a matching download or Committed
// clears it.
bool IeEventMarks::PassDownload(const std::string& url) {
  const bool resumed = Matches(skipDownload_, url);
  if (resumed) skipDownload_.reset();
  return resumed;
}

void IeEventMarks::Committed() {
  documentComplete_ = false;
  skipDownload_.reset();
}

// True once per commit: after Committed, Completed("a") returns true and a second Completed("a")
// returns false.
bool IeEventMarks::Completed(const std::string& url) {
  if (url.empty() || url == "http://" || url == "http:///" || documentComplete_) return false;
  documentComplete_ = true;
  skipNavigateError_.reset();
  return true;
}

// A replay without an error clears any earlier error mark, so an unrelated error is never
// swallowed.
bool IeEventMarks::ReplayBy(const std::string& url, bool afterError) {
  if (Matches(skipNavigation_, url)) return false;
  skipNavigation_ = url;
  if (afterError) {
    skipNavigateError_ = url;
  } else {
    skipNavigateError_.reset();
  }
  return true;
}

void IeEventMarks::ResumeBy(const std::string& url) { skipDownload_ = url; }

}  // namespace duvo3
