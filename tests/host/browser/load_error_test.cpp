/*
 * Checks that MapLoadError turns a GLib error's domain and code into a network error number and
 * name. Known pairs map to their entries. Any other code, a foreign domain that reuses a known
 * code number, or a null error map to -2 with ERR_FAILED.
 */
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include "engine/browser.h"

namespace duvo3 {
namespace {

TEST(LoadErrorTest, EngineErrorsMapToTheNetworkErrorCodesAndNames) {
  struct Case {
    GQuark domain;
    int code;
    int expected;
    const char* text;
  };
  // The last case reuses the connection-refused code number under another domain, so the mapping
  // must match on the domain as well as the code.
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, -102, "ERR_CONNECTION_REFUSED"},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, -118, "ERR_CONNECTION_TIMED_OUT"},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, -105, "ERR_NAME_NOT_RESOLVED"},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, -105, "ERR_NAME_NOT_RESOLVED"},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, -3, "ERR_ABORTED"},
      // A navigation that became a download.
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, -3, "ERR_ABORTED"},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, -312, "ERR_UNSAFE_PORT"},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, -302, "ERR_UNKNOWN_URL_SCHEME"},
      // Anything the table does not know is the generic failure.
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, -2, "ERR_FAILED"},
      {G_IO_ERROR, G_IO_ERROR_NO_SPACE, -2, "ERR_FAILED"},
      {g_quark_from_static_string("another-domain"), G_IO_ERROR_CONNECTION_REFUSED, -2, "ERR_FAILED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " + std::to_string(c.code));
    // Each case makes and frees its own GError, and only the returned LoadError is checked.
    GError* error = g_error_new_literal(c.domain, c.code, "test");
    const LoadError mapped = MapLoadError(error);
    g_error_free(error);
    EXPECT_EQ(mapped.code, c.expected);
    EXPECT_EQ(mapped.text, c.text);
  }
  EXPECT_EQ(MapLoadError(nullptr).code, -2);
}

}  // namespace
}  // namespace duvo3
