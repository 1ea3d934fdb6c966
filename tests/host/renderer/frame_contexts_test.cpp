#include "host/renderer/frame_contexts.h"

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

FrameContext Entry(GRef<JSCContext> context, int browserId, std::uint64_t frameId) {
  FrameContext entry;
  entry.context = std::move(context);
  entry.browserId = browserId;
  entry.frameId = frameId;
  return entry;
}

TEST(FrameContextsTest, ANewDocumentReleasesTheFramesOldContextOnly) {
  FrameContexts frames;
  GRef<JSCContext> first(jsc_context_new());
  GRef<JSCContext> second(jsc_context_new());
  GRef<JSCContext> sibling(jsc_context_new());
  EXPECT_FALSE(frames.Replace(Entry(first, 1, 10)).has_value());
  EXPECT_FALSE(frames.Replace(Entry(sibling, 1, 11)).has_value());
  // The engine clearing the same global object again is no new context.
  EXPECT_FALSE(frames.Replace(Entry(first, 1, 10)).has_value());

  std::optional<FrameContext> old = frames.Replace(Entry(second, 1, 10));
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->context.get(), first.get());
  EXPECT_EQ(frames.Find(10)->context.get(), second.get());
  EXPECT_EQ(frames.Find(11)->context.get(), sibling.get());
}

TEST(FrameContextsTest, TheEndOfAFrameOrPageGivesItsContexts) {
  FrameContexts frames;
  GRef<JSCContext> a(jsc_context_new());
  GRef<JSCContext> b(jsc_context_new());
  GRef<JSCContext> c(jsc_context_new());
  frames.Replace(Entry(a, 1, 10));
  frames.Replace(Entry(b, 1, 11));
  frames.Replace(Entry(c, 2, 20));
  frames.MarkTrusted(11, true);

  std::optional<FrameContext> gone = frames.RemoveFrame(11);
  ASSERT_TRUE(gone.has_value());
  EXPECT_TRUE(gone->trusted);
  EXPECT_FALSE(frames.RemoveFrame(11).has_value());

  std::vector<FrameContext> page = frames.RemoveBrowser(1);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].context.get(), a.get());
  EXPECT_TRUE(frames.Find(20).has_value());
  EXPECT_TRUE(frames.RemoveBrowser(1).empty());
}

}  // namespace
}  // namespace duvo3
