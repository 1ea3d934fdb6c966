/*
 * Checks that GuardCallback returns what its body returns. When the body throws, it writes a
 * "[Callback Error]:name: text" line to the host log and returns the fallback instead. The log is
 * sent to a temporary folder for the test and unhooked at the end.
 */
#include "lib/base/callback_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/common/app_settings.h"
#include "lib/base/error.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::Slurp;
using testing::TempFolder;

TEST(CallbackGuard, WhatABodyThrowsIsLoggedAndTheFallbackReturned) {
  TempFolder dir;
  LogTargets logs;
  logs.host_log_path = dir / "duvo3.log";
  UseLogTargets(&logs);

  EXPECT_EQ(GuardCallback("ok", [] { return 7; }, -1), 7);
  EXPECT_EQ(GuardCallback("std", []() -> int { throw std::runtime_error("broken pipe"); }, -1), -1);
  EXPECT_FALSE(GuardCallback("error", []() -> bool { throw Error("plain text"); }, false));
  // A thrown text is no failure of this program's own kind: its text is not read.
  GuardCallback("string", [] { throw std::string("a string"); });
  // Neither the string nor the int has a text the guard reads, so both are expected in the log as
  // "unknown exception". These two calls pass no fallback.
  GuardCallback("other", [] { throw 42; });

  const std::string content = Slurp(dir / "duvo3.log");
  for (const char* line : {"[Callback Error]:std: broken pipe", "[Callback Error]:error: plain text",
                           "[Callback Error]:string: unknown exception",
                           "[Callback Error]:other: unknown exception"}) {
    EXPECT_NE(content.find(line), std::string::npos) << line << " missing in\n" << content;
  }
  // A body that returns normally leaves no line, so only failures reach the log.
  EXPECT_EQ(content.find("]:ok:"), std::string::npos);
  // Unhooks the targets, since logs lives on this test's stack and is gone once it returns.
  UseLogTargets(nullptr);
}

}  // namespace
}  // namespace duvo3
