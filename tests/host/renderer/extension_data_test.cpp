/*
 * Tests how the web process applies the data handed to its extension. That data is either an
 * object with "appinfo" values plus optional trusted origins, route mark and certificate rule, or
 * a bare array of values. Each test installs its own settings and web-process records as the
 * process's through scoped holders for its whole run. The trusted origins are read back from the
 * process's application, and the transfer certificate rule from the transfer settings. Route mark
 * and certificate rule are process-wide, so the tests restore them.
 */
#include <gtest/gtest.h>

#include "host/common/cross_origin_whitelist.h"
#include "host/renderer/process_app.h"
#include "host/renderer/web_extension.h"
#include "host/common/app_settings.h"
#include "host/renderer/web_process.h"
#include "lib/base/text.h"
#include "services/renderer/service_kinds.h"
#include "services/renderer/transfer_common.h"

namespace duvo3 {
namespace {

// The values go by position: the tests read the first as the application name and the fourth as
// the application id.
constexpr const char* kValues =
    R"(["app name","/apps/a/","/opt/duvo3/","app-id","--x",true,"duvo3","/opt/duvo3/lib/",1.0])";

class ExtensionDataTest : public ::testing::Test {
 protected:
  // Transfer settings are registered once for the suite, before any test applies data that sets
  // the certificate rule.
  static void SetUpTestSuite() { RegisterTransferSettings(); }
  // Put the rule back so a test that leaves it on cannot turn certificate checks off for later
  // tests.
  void TearDown() override { SetTransfersIgnoreCertificateErrors(false); }

  // The test's own records, the process's while it runs.
  AppSettings settings_;
  // Declared after `settings_`, so C++ member order constructs it after the records it points at
  // and destroys it before them.
  ScopedSettings settings_in_use_{settings_};
  WebProcessContext web_process_;
  ScopedWebProcess web_process_in_use_{web_process_};
};

TEST_F(ExtensionDataTest, TakesTheValuesAndTheListedOrigins) {
  // The origin list holds a string, a number and null; only two origins are trusted afterwards,
  // and they cover the application's own address built from its id and the listed http origin.
  ApplyExtensionData(ParseJsonText(std::string(R"({"appinfo":)") + kValues +
                                   R"(,"trustedOrigins":["http://127.0.0.1:8123",7,null],)"
                                   R"("routeMark":"m-1"})"));
  EXPECT_EQ(CrossOriginRouteMark(), "m-1");
  // The route mark is process-wide; it is cleared so later tests start without it.
  CrossOriginRouteMark().clear();
  EXPECT_EQ(settings_.app_name, "app name");
  EXPECT_EQ(settings_.app_id, "app-id");
  EXPECT_TRUE(web_process_.in_renderer);
  const TrustedOrigins& trust = CurrentProcessApp().trustedOrigins();
  EXPECT_EQ(trust.origins().size(), 2u);
  EXPECT_TRUE(trust.Trusts("duvo-app://app-id/index.html"));
  EXPECT_TRUE(trust.Trusts("http://127.0.0.1:8123/x"));
}

TEST_F(ExtensionDataTest, ABareListOfValuesTrustsOnlyTheApplication) {
  // Origins trusted before are replaced, not merged: neither the old http origin nor the old
  // application host stays trusted.
  CurrentProcessApp().SetTrustedOrigins(TrustedOrigins("old", {"http://old.test"}));
  ApplyExtensionData(ParseJsonText(kValues));
  EXPECT_EQ(settings_.app_id, "app-id");
  const TrustedOrigins& trust = CurrentProcessApp().trustedOrigins();
  EXPECT_TRUE(trust.Trusts("duvo-app://app-id/"));
  EXPECT_FALSE(trust.Trusts("http://old.test/"));
  EXPECT_FALSE(trust.Trusts("duvo-app://old/"));
}

// The installation's rule for certificate errors reaches the transfers of the web process; only
// a true value turns their checks off.
TEST_F(ExtensionDataTest, TransfersFollowTheCertificateRule) {
  struct Case {
    const char* rule;
    bool ignore;
  } cases[] = {{"true", true}, {"false", false}, {"\"true\"", false}, {"1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each case starts from the opposite value, so a passing check shows the applied rule rather
    // than a leftover.
    SetTransfersIgnoreCertificateErrors(!c.ignore);
    ApplyExtensionData(ParseJsonText(std::string(R"({"appinfo":)") + kValues +
                                     R"(,"ignoreCertificateErrors":)" + c.rule + "}"));
    EXPECT_EQ(TransfersIgnoreCertificateErrors(), c.ignore);
  }
  SetTransfersIgnoreCertificateErrors(true);
  // Data without the rule, here a bare array, turns the checks back on.
  ApplyExtensionData(ParseJsonText(kValues));
  EXPECT_FALSE(TransfersIgnoreCertificateErrors());
}

}  // namespace
}  // namespace duvo3
