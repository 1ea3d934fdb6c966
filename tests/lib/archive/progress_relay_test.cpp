/*
 * Tests ProgressRelay, whose Run executes the given work while values that the work Posts reach a
 * progress function on the thread that called Run. With a function, the work runs on another
 * thread; with an empty ArchiveProgress, it runs on the calling thread.
 */
#include "lib/archive/progress_relay.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "lib/archive/archive_texts.h"

namespace duvo3 {
namespace {

TEST(ProgressRelay, DeliversOnTheCallersThreadAndEndsWithTheLastValue) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<double> delivered;
  bool foreign_thread = false;
  ProgressRelay relay([&](const std::string& item, double total, double completed) {
    if (std::this_thread::get_id() != caller) foreign_thread = true;
    EXPECT_EQ(item, "item");
    EXPECT_EQ(total, 1000.0);
    delivered.push_back(completed);
  });
  std::thread::id worker;
  relay.Run([&] {
    worker = std::this_thread::get_id();
    for (std::uint64_t i = 1; i <= 1000; ++i) relay.Post("item", 1000, i);
  });
  EXPECT_NE(worker, caller);
  EXPECT_FALSE(foreign_thread);
  ASSERT_FALSE(delivered.empty());
  EXPECT_EQ(delivered.back(), 1000.0);
  // Not every Post need be delivered, so the test only asks that deliveries rise strictly and end
  // at the last posted value.
  for (std::size_t i = 1; i < delivered.size(); ++i) EXPECT_LT(delivered[i - 1], delivered[i]);
}

TEST(ProgressRelay, FailuresOfTheWorkReachTheCallerAndFailuresOfTheFunctionDoNot) {
  ProgressRelay throwing([](const std::string&, double, double) { throw std::runtime_error("ignored"); });
  // An exception thrown by the progress function is swallowed. One thrown by the work is rethrown
  // from Run with its type and text.
  EXPECT_NO_THROW(throwing.Run([&] { throwing.Post("a", 1, 1); }));

  ProgressRelay relay([](const std::string&, double, double) {});
  try {
    relay.Run([] { throw ArchiveError("Extract Error"); });
    FAIL() << "no exception";
  } catch (const ArchiveError& error) {
    EXPECT_EQ(error.text(), "Extract Error");
  }
}

TEST(ProgressRelay, WithoutAFunctionTheWorkRunsHere) {
  ProgressRelay relay{ArchiveProgress()};
  std::thread::id ran_on;
  relay.Run([&] {
    ran_on = std::this_thread::get_id();
    relay.Post("x", 1, 1);
  });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace duvo3
