/*
 * Checks the process-wide values reached through accessor functions. Each value starts at its
 * default, and each accessor hands back one shared object whichever thread calls it, so a write
 * through one call is seen by every later call.
 */
#include "lib/base/app_values.h"

#include <gtest/gtest.h>

#include <thread>

namespace duvo3 {
namespace {

TEST(AppValues, StartWithTheirDocumentedValues) {
  EXPECT_EQ(AppName(), "duvo3app");
  EXPECT_EQ(DefaultCipherKey(), kDefaultCipherKeyDefault);
  EXPECT_EQ(DefaultCipherKey().size(), 24u);
  EXPECT_EQ(ScaleFactor(), 1.0);
  EXPECT_FALSE(DevMode());
  EXPECT_FALSE(InRendererProcess());
  EXPECT_EQ(LogSizeLimit(), 0);
  EXPECT_EQ(MainWindowHandle(), nullptr);
  for (std::string* text : {&AppFolder(), &ExeFolder(), &DllFolder(), &AppId(), &PendingTabUrl(),
                            &OpenerWinName(), &ShareMemoryName(), &SemaphoreName()}) {
    EXPECT_TRUE(text->empty());
  }
  EXPECT_TRUE(OpenBrowsers().empty());
  EXPECT_TRUE(SwitchMap().empty());
  EXPECT_TRUE(DvoWhiteList().empty());
  EXPECT_EQ(ProcessAppInstance(), nullptr);
}

TEST(AppValues, AreOneObjectPerProcessFromEveryThread) {
  std::string* main_thread = &AppId();
  std::string* other_thread = nullptr;
  // The second thread is joined before the comparison, so its pointer is set when it is read.
  // Equal addresses show the string is not kept per thread.
  std::thread([&] { other_thread = &AppId(); }).join();
  EXPECT_EQ(main_thread, other_thread);
  std::string saved = AppId();
  AppId() = "changed";
  EXPECT_EQ(AppId(), "changed");
  // Puts the old text back so that tests run later in this process, or repeated runs, still find
  // AppId as it was.
  AppId() = saved;
}

}  // namespace
}  // namespace duvo3
