// The sample application's self-checks of dapp, run in bare contexts against this process's
// dapp: the page's expectations and the implementation must agree before the page runs in the
// host.
#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "lib/base/files.h"
#include "services/renderer/db_object.h"
#include "services/renderer/transfer_task_object.h"

namespace duvo3::testing {
namespace {

class SamplePageChecksTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    char pattern[] = "/tmp/duvo3-api-page-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    ShellDelete(folder);
    DappTest::TearDown();
  }

  // Runs `call` (which gives a Report) and fails the test with the report's lines when a
  // check failed.
  void ExpectAllPass(TestPage& where, const std::string& call) {
    where.Eval("var report = " + call);
    const std::string failed = where.Text("report.failed");
    EXPECT_EQ(failed, "0") << where.Text("report.lines.join('\\n')");
    EXPECT_NE(where.Text("report.passed"), "0");
  }

  std::string folder;
};

TEST_F(SamplePageChecksTest, PageChecksPassAgainstThisDapp) {
  StartApp();
  const std::string checks = ReadFileText(DUVO3_DAPP_SAMPLE_DIR "/checks.js");
  ASSERT_FALSE(checks.empty());
  page->Eval(checks);
  ExpectAllPass(*page,
                "DappChecks.runMain({name: 'sample', type: 0, version: '1.2.3', description: 'A sample',"
                " manifest_version: 2, id: 'sample-id', url: 'index.html', isDevMode: true,"
                " isDetectIeFileDownload: false}, {dbPath: '" + folder + "/check.db'})");
  EXPECT_EQ(page->Text("report.closingLine()").rfind("DAPP-CHECKS passed=", 0), 0u);

  TestPage& frame = OtherPage();
  frame.Eval(checks);
  ExpectAllPass(frame, "DappChecks.runOther()");

  // The checks tidy up what they made; only the shared values stay for the other context.
  EXPECT_EQ(app->Objects<DbObject>().NamesText(), "[]");
  EXPECT_EQ(app->Objects<DownloadTaskObject>().NamesText(), "[]");
  EXPECT_EQ(AppRecordNames("trayMap"), "[]");
}

}  // namespace
}  // namespace duvo3::testing
