#include "host/renderer/api/frame_contexts.h"

#include <gtest/gtest.h>

#include "host/renderer/api/frame_script.h"
#include "lib/messaging/object_message.h"
#include "lib/script/gchar_ptr.h"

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

// What `ran` holds in the context: the labels the scripts pushed.
std::string Ran(JSCContext* context) {
  GRef<JSCValue> value(jsc_context_evaluate(context, "ran.join(' ')", -1));
  return TakeGChar(jsc_value_to_string(value.get()));
}

// A page of browser 7 with a main frame, a frame of its own origin ("near") and one of another
// origin ("far", never trusted), as the web process holds them; browser 8 has a frame named
// "near" too. Frames are found by name or identifier whatever their trust, and only in the
// browser the message came through.
TEST(FrameContextsTest, AScriptMessageRunsInTheFrameOfThatNameOrIdentifier) {
  struct Frame {
    const char* label;
    int browserId;
    std::uint64_t frameId;
    bool main;
    bool trusted;
    GRef<JSCContext> context;
  } frames[] = {
      {"main", 7, 100, true, true, GRef<JSCContext>(jsc_context_new())},
      {"near", 7, 101, false, true, GRef<JSCContext>(jsc_context_new())},
      {"far", 7, 102, false, false, GRef<JSCContext>(jsc_context_new())},
      {"near", 8, 200, false, true, GRef<JSCContext>(jsc_context_new())},
  };
  for (Frame& frame : frames) {
    FrameContext entry = Entry(frame.context, frame.browserId, frame.frameId);
    entry.mainFrame = frame.main;
    ProcessFrameContexts().Replace(entry);
    ProcessFrameContexts().MarkTrusted(frame.frameId, frame.trusted);
    const std::string setup =
        std::string("var window = this; var ran = []; window.name = '") + (frame.main ? "" : frame.label) + "';";
    GRef<JSCValue> ignored(jsc_context_evaluate(frame.context.get(), setup.c_str(), -1));
  }
  struct Case {
    const char* name;
    const char* id;
    const char* expected;  // the labels of the frames of browser 7, main near far
  } cases[] = {
      {"far", "", "||x"},
      {"near", "", "|x|"},
      {"", "102", "||x"},
      {"", "101", "|x|"},
      {"far", "101", "||x"},  // the name wins
      {"nowhere", "", "||"},
      {"", "200", "||"},  // another browser's frame
      {"", "999", "||"},
  };
  for (const Case& c : cases) {
    for (Frame& frame : frames) {
      GRef<JSCValue> ignored(jsc_context_evaluate(frame.context.get(), "ran = [];", -1));
    }
    ObjectMessage message = ObjectMessage::ForApp("ExecuteJavaScript", false);
    message.Add(std::string("ran.push('x')"));
    message.Add(false);
    message.Add(std::string(c.name));
    message.Add(std::string(c.id));
    RunScriptMessage(7, message);
    const std::string seen =
        Ran(frames[0].context.get()) + "|" + Ran(frames[1].context.get()) + "|" + Ran(frames[2].context.get());
    EXPECT_EQ(seen, c.expected) << c.name << " " << c.id;
    EXPECT_EQ(Ran(frames[3].context.get()), "") << c.name << " " << c.id;
    ScriptFrameChoice choice;
    choice.kind = *c.name != '\0' ? ScriptFrameChoice::Kind::kNamed : ScriptFrameChoice::Kind::kIdentified;
    choice.name = c.name;
    choice.identifier = c.id;
    EXPECT_EQ(RunInThisBrowser(7, choice, "0"), std::string(c.expected) != "||") << c.name << " " << c.id;
  }
  ProcessFrameContexts().RemoveBrowser(7);
  ProcessFrameContexts().RemoveBrowser(8);
}

}  // namespace
}  // namespace duvo3
