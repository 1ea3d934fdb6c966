/*
 * Tests for the process-wide settings record. A default record has fixed starting values.
 * ScopedSettings makes a record the one that ProcessSettings returns on every thread, and puts the
 * earlier record back when its scope ends. The host and application logs, and the keys that
 * answers are filed under, are taken from whichever record is installed at the moment of use.
 */
#include "host/common/app_settings.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/common/reply_store.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::Slurp;
using testing::TempFolder;

TEST(AppSettings, StartWithTheirDocumentedValues) {
  const AppSettings settings;
  EXPECT_EQ(settings.app_name, "duvo3app");
  EXPECT_EQ(settings.cipher_key, kDefaultCipherKeyDefault);
  // The key is checked against the named default and also for its length of 24 bytes.
  EXPECT_EQ(settings.cipher_key.size(), 24u);
  EXPECT_EQ(settings.scale_factor, 1.0);
  EXPECT_FALSE(settings.dev_mode);
  EXPECT_FALSE(settings.logs.app_log_size_limit);
  for (const std::string* text :
       {&settings.app_folder, &settings.exe_folder, &settings.dll_folder, &settings.app_id,
        &settings.share_memory_name, &settings.semaphore_name, &settings.logs.host_log_path,
        &settings.logs.app_log_path}) {
    EXPECT_TRUE(text->empty());
  }
  EXPECT_TRUE(settings.white_list.empty());
  EXPECT_TRUE(settings.content_types.empty());
}

// ProcessSettings is compared by address, so the test checks which record is installed, not
// whether two records hold equal values.
TEST(AppSettings, TheInstalledRecordIsTheProcessRecordFromEveryThreadUntilItsScopeEnds) {
  AppSettings* const before = &ProcessSettings();
  {
    AppSettings mine;
    ScopedSettings use(mine);
    EXPECT_EQ(&ProcessSettings(), &mine);
    AppSettings* other_thread = nullptr;
    // The thread is joined before the check, so other_thread has been written by the time it is
    // read; a thread-local record would fail here.
    std::thread([&] { other_thread = &ProcessSettings(); }).join();
    EXPECT_EQ(other_thread, &mine);
  }
  EXPECT_EQ(&ProcessSettings(), before);
}

// The logs follow the installed record, and the application log's default path is made from
// the name and folder the record holds when the first record is written, not when installed.
TEST(AppSettings, TheLogsWriteWhereTheInstalledRecordSays) {
  TempFolder dir;
  AppSettings mine;
  mine.logs.host_log_path = dir / "host.log";
  {
    ScopedSettings use(mine);
    // The folder and name are set after the record is installed; the trailing slash means the
    // application log path is the folder followed by the name and ".log", here dir/late.log.
    mine.app_folder = dir.path() + "/";
    mine.app_name = "late";
    WriteHostLog("to the record's host log");
    WriteAppLog("a", "b", "page.html", "to the record's app log", 1, 2);
  }
  EXPECT_NE(Slurp(dir / "host.log").find("to the record's host log"), std::string::npos);
  // The application log's path is written back into the record itself when the first application
  // log entry is made.
  EXPECT_EQ(mine.logs.app_log_path, dir / "late.log");
  EXPECT_NE(Slurp(dir / "late.log").find("to the record's app log"), std::string::npos);

  // Out of the scope the record is no longer written to.
  WriteHostLog("not to the record");
  // Once the scope ends, the earlier record is installed again, so this host log entry goes to
  // that record's path and not into host.log.
  EXPECT_EQ(Slurp(dir / "host.log").find("not to the record"), std::string::npos);
}

TEST(AppSettings, AnswersToTheApplicationAreFiledUnderTheInstalledName) {
  AppSettings mine;
  mine.app_name = "shop";
  ScopedSettings use(mine);
  // For kApp the key is built from the installed app_name and the address name is ignored; for
  // kWin it is built from the address name. For example, "shop" plus "GetCookie" gives
  // "shopGetCookie".
  struct Case {
    ObjectKind kind;
    const char* name;
    const char* key;
  } const cases[] = {
      {ObjectKind::kApp, "ignored", "shopGetCookie"},
      {ObjectKind::kWin, "w1", "w1GetCookie"},
  };
  for (const Case& c : cases) {
    ObjectAddress address;
    address.kind = c.kind;
    address.name = c.name;
    EXPECT_EQ(ReplyBaseKey(address, "GetCookie"), c.key);
  }
}

}  // namespace
}  // namespace duvo3
