/*
 * Tests that GRef owns exactly one GObject reference per live holder: adopting takes the caller's
 * reference, Retain and copies add one, moves and release hand it on, and Sink turns a floating
 * reference into an owned one.
 */
#include <glib-object.h>
#include <gtest/gtest.h>

#include <utility>

#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

guint RefCount(GObject* object) { return g_atomic_int_get(&object->ref_count); }

TEST(GRefTest, OwnsExactlyOneReferencePerHolder) {
  GObject* raw = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  gpointer watch = raw;
  // GObject clears watch when the object is finalized, so a null watch at the end proves the last
  // reference went.
  g_object_add_weak_pointer(raw, &watch);
  {
    GRef<GObject> adopted(raw);
    EXPECT_EQ(RefCount(raw), 1u);
    {
      GRef<GObject> retained = GRef<GObject>::Retain(raw);
      GRef<GObject> copy = retained;
      EXPECT_EQ(RefCount(raw), 3u);
      GRef<GObject> moved = std::move(copy);
      EXPECT_FALSE(copy);
      EXPECT_EQ(RefCount(raw), 3u);
      copy = moved;
      // Assigning copy from moved added a reference and resetting moved dropped one, so the count
      // stays 3.
      moved = GRef<GObject>();
      EXPECT_EQ(RefCount(raw), 3u);
    }
    EXPECT_EQ(RefCount(raw), 1u);
    // release gives the reference back without dropping it, so reset can adopt it again at a count
    // of 1.
    GObject* handed = adopted.release();
    EXPECT_FALSE(adopted);
    adopted.reset(handed);
    EXPECT_EQ(adopted.get(), raw);
    EXPECT_EQ(RefCount(raw), 1u);
  }
  EXPECT_EQ(watch, nullptr);
}

TEST(GRefTest, SinkTakesOverAFloatingReference) {
  GInitiallyUnowned* floating = G_INITIALLY_UNOWNED(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
  gpointer watch = floating;
  g_object_add_weak_pointer(G_OBJECT(floating), &watch);
  {
    GRef<GInitiallyUnowned> held = GRef<GInitiallyUnowned>::Sink(floating);
    EXPECT_FALSE(g_object_is_floating(held.get()));
    EXPECT_EQ(RefCount(G_OBJECT(floating)), 1u);
  }
  EXPECT_EQ(watch, nullptr);
}

}  // namespace
}  // namespace duvo3
