// The engine's load errors in the host's error vocabulary.
#include "engine/browser.h"

namespace duvo3 {

namespace {

// A row holds a function for its domain rather than the quark itself, because GLib's domain macros
// call a function to get the quark, so the value is not a compile-time constant.
struct LoadErrorRow {
  GQuark (*domain)();
  int engineCode;
  int code;
  const char* text;
};

GQuark IoErrorDomain() { return G_IO_ERROR; }
GQuark ResolverErrorDomain() { return G_RESOLVER_ERROR; }
GQuark TlsErrorDomain() { return G_TLS_ERROR; }
GQuark NetworkErrorDomain() { return WEBKIT_NETWORK_ERROR; }
GQuark PolicyErrorDomain() { return WEBKIT_POLICY_ERROR; }

// A row with this engine code matches every code of its domain.
inline constexpr int kAnyCode = -1;
inline constexpr int kErrFailed = -2;
inline constexpr const char* kErrFailedText = "ERR_FAILED";

// The engine's errors in the network error codes and names that the host reports.
const LoadErrorRow kLoadErrors[] = {
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_CANCELLED, -3, "ERR_ABORTED"},
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, -6, "ERR_FILE_NOT_FOUND"},
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, -302, "ERR_UNKNOWN_URL_SCHEME"},
    {NetworkErrorDomain, WEBKIT_NETWORK_ERROR_TRANSPORT, kErrFailed, kErrFailedText},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, -3, "ERR_ABORTED"},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, -312, "ERR_UNSAFE_PORT"},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, -301, "ERR_DISALLOWED_URL_SCHEME"},
    {PolicyErrorDomain, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, -3, "ERR_ABORTED"},
    {IoErrorDomain, G_IO_ERROR_CONNECTION_REFUSED, -102, "ERR_CONNECTION_REFUSED"},
    {IoErrorDomain, G_IO_ERROR_TIMED_OUT, -118, "ERR_CONNECTION_TIMED_OUT"},
    {IoErrorDomain, G_IO_ERROR_HOST_UNREACHABLE, -109, "ERR_ADDRESS_UNREACHABLE"},
    {IoErrorDomain, G_IO_ERROR_NETWORK_UNREACHABLE, -106, "ERR_INTERNET_DISCONNECTED"},
    {IoErrorDomain, G_IO_ERROR_CONNECTION_CLOSED, -100, "ERR_CONNECTION_CLOSED"},
    {IoErrorDomain, G_IO_ERROR_BROKEN_PIPE, -101, "ERR_CONNECTION_RESET"},
    {IoErrorDomain, G_IO_ERROR_CANCELLED, -3, "ERR_ABORTED"},
    {IoErrorDomain, G_IO_ERROR_NOT_FOUND, -6, "ERR_FILE_NOT_FOUND"},
    {IoErrorDomain, G_IO_ERROR_PERMISSION_DENIED, -10, "ERR_ACCESS_DENIED"},
    {ResolverErrorDomain, kAnyCode, -105, "ERR_NAME_NOT_RESOLVED"},
    {TlsErrorDomain, kAnyCode, -107, "ERR_SSL_PROTOCOL_ERROR"},
};

}  // namespace

// Starts from the generic failure (-2, "ERR_FAILED"). A null error leaves domain and engineCode at
// 0. Otherwise the engine's domain and code are kept even when no row matches. For example,
// G_IO_ERROR_TIMED_OUT maps to -118 "ERR_CONNECTION_TIMED_OUT", and any resolver error maps to
// -105.
LoadError MapLoadError(const GError* error) {
  LoadError mapped{kErrFailed, kErrFailedText};
  if (error == nullptr) return mapped;
  mapped.domain = error->domain;
  mapped.engineCode = error->code;
  for (const LoadErrorRow& row : kLoadErrors) {
    // The first matching row wins, so within a domain a kAnyCode row must come after that domain's
    // exact rows.
    if (error->domain == row.domain() && (row.engineCode == kAnyCode || error->code == row.engineCode)) {
      mapped.code = row.code;
      mapped.text = row.text;
      break;
    }
  }
  return mapped;
}

}  // namespace duvo3
