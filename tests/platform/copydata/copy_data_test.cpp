// GoogleTest goes first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/copydata/copy_data_protocol.h"
#include "platform/copydata/copy_data_receiver.h"
#include "platform/copydata/copy_data_sender.h"
#include "platform/copydata/x11_window_finder.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {
namespace {

using namespace std::string_literals;

TEST(CopyDataProtocolTest, RecordsRoundTripAndStayBounded) {
  EXPECT_EQ(AppCopyDataBytes("abc"), "abc\0"s);
  EXPECT_EQ(AppCopyDataBytes(""), "\0"s);
  EXPECT_EQ(AppCopyDataBytes("a\0b"s), "a\0"s);  // the text ends at its first NUL

  std::string property = EncodeCopyDataRecord({1, "stop\0"s}) +
                         EncodeCopyDataRecord({0x12345678, ""}) +
                         EncodeCopyDataRecord({7, "x\0y"s});
  std::vector<CopyDataMessage> messages = DecodeCopyDataRecords(property);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].dwData, 1u);
  EXPECT_EQ(messages[0].data, "stop\0"s);
  EXPECT_EQ(messages[1].dwData, 0x12345678u);
  EXPECT_EQ(messages[1].data, "");
  EXPECT_EQ(messages[2].data, "x\0y"s);

  // A count that runs past the end keeps only the bytes that are there.
  std::string cut = EncodeCopyDataRecord({1, "stop\0"s}).substr(0, 10);
  messages = DecodeCopyDataRecords(cut);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].data, "st");
  EXPECT_TRUE(DecodeCopyDataRecords("\x01\x00\x00"s).empty());

  EXPECT_EQ(CopyDataText("stop\0junk"s), "stop");
  EXPECT_EQ(CopyDataText("stop"), "stop");  // no NUL: bounded by the length
  EXPECT_EQ(CopyDataText("stopx\0"s), "stopx");
}

// Errors that reach the handler the process had before any trap, by connection.
std::atomic<Display*> gUntrappedOwner{nullptr};
std::atomic<int> gUntrappedOfOwner{0};
std::atomic<int> gUntrappedOfOthers{0};
int CountUntrapped(Display* display, XErrorEvent*) {
  (display == gUntrappedOwner.load() ? gUntrappedOfOwner : gUntrappedOfOthers)++;
  return 0;
}

// No client of the display owns ids this high, so this one names no window.
constexpr Window kNoWindow = 0x1fffff00;

// Sends run on threads of their own beside a caller that traps the errors of its own
// connection: the one process-wide handler must give each error to the trap of its
// connection, or to the handler that was there before, whichever order the traps of the two
// threads begin and end in.
TEST(CopyDataErrorTrapTest, SendsBesideAnotherTrapLeaveEachErrorWhereItBelongs) {
  Display* trapped = XOpenDisplay(nullptr);
  ASSERT_NE(trapped, nullptr) << "no X display";
  Display* untrapped = XOpenDisplay(nullptr);
  ASSERT_NE(untrapped, nullptr);
  gUntrappedOwner = untrapped;
  gUntrappedOfOwner = 0;
  gUntrappedOfOthers = 0;
  const XErrorHandler before = XSetErrorHandler(&CountUntrapped);

  std::atomic<bool> sending{true};
  std::atomic<int> sends{0};
  std::thread sender([&] {
    const std::string nobody = "Duvo3CopyDataTrapTest" + std::to_string(getpid());
    while (sending) {
      SendCopyDataToWindow(nobody, "", "lost");
      ++sends;
    }
  });
  // Enough rounds and sends that the two threads' traps overlap in every order.
  constexpr int kRounds = 300;
  constexpr int kSends = 20;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  int caught = 0;
  while ((rounds < kRounds || sends < kSends) && std::chrono::steady_clock::now() < deadline) {
    {
      XErrorTrap trap(trapped);
      XWindowAttributes attributes;
      XGetWindowAttributes(trapped, kNoWindow, &attributes);
      if (trap.Failed()) ++caught;
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(untrapped, kNoWindow, &attributes);
    ++rounds;
  }
  sending = false;
  sender.join();

  EXPECT_GE(sends.load(), kSends);
  EXPECT_EQ(caught, rounds) << "errors that the trap of their connection missed";
  EXPECT_EQ(gUntrappedOfOwner.load(), rounds) << "errors of the untrapped connection lost";
  EXPECT_EQ(gUntrappedOfOthers.load(), 0) << "trapped errors that reached the process's handler";
  // Every trap restored what it found: the process's handler is the one set before.
  EXPECT_EQ(XSetErrorHandler(before), &CountUntrapped);
  XCloseDisplay(untrapped);
  XCloseDisplay(trapped);
}

// A receiving GTK window on the test's display, with the messages it got.
class TestWindow {
 public:
  TestWindow(const std::string& className, const std::string& title, bool receive, bool show) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    SetWindowClassName(GTK_WINDOW(window_), className);
    gtk_widget_realize(window_);
    if (receive) {
      receiver_ = std::make_unique<CopyDataReceiver>(
          window_, [this](std::uint32_t dwData, const std::string& data) {
            received_.push_back({dwData, data});
          });
    }
    if (show) gtk_widget_show(window_);
  }
  ~TestWindow() {
    receiver_.reset();
    gtk_widget_destroy(window_);
  }
  Window xid() const { return GDK_WINDOW_XID(gtk_widget_get_window(window_)); }
  const std::vector<CopyDataMessage>& received() const { return received_; }

 private:
  GtkWidget* window_ = nullptr;
  std::unique_ptr<CopyDataReceiver> receiver_;
  std::vector<CopyDataMessage> received_;
};

class CopyDataX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    gdk_set_allowed_backends("x11");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
    // Tests of other programs share the display; names of our own keep them apart.
    prefix_ = "Duvo3CopyDataTest" + std::to_string(getpid());
  }

  // Runs the main loop until `done` holds or two seconds pass.
  static bool PumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return true;
  }
  static void Settle() {
    gdk_display_sync(gdk_display_get_default());
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  }

  // Windows of other tests may vanish while the tree is walked; their errors are no failure.
  static Window Find(const std::string& className, const std::string& title) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    Window found = FindTopLevelWindow(GDK_DISPLAY_XDISPLAY(display), className, title);
    gdk_x11_display_error_trap_pop_ignored(display);
    return found;
  }

  std::string prefix_;
};

TEST_F(CopyDataX11Test, DeliversAppCopyDataToTheWindowFound) {
  TestWindow window(prefix_ + "Win", prefix_ + " title", true, true);
  gdk_display_sync(gdk_display_get_default());

  EXPECT_TRUE(SendCopyDataToWindow(prefix_ + "Win", prefix_ + " title", "abc"));
  ASSERT_TRUE(PumpUntil([&] { return !window.received().empty(); }));
  ASSERT_EQ(window.received().size(), 1u);
  EXPECT_EQ(window.received()[0].dwData, 1u);
  EXPECT_EQ(window.received()[0].data, "abc\0"s);  // the text with its NUL: 4 bytes

  EXPECT_TRUE(SendCopyData(prefix_ + "Win", "", 42, "raw\0bytes"s));
  ASSERT_TRUE(PumpUntil([&] { return window.received().size() == 2; }));
  EXPECT_EQ(window.received()[1].dwData, 42u);
  EXPECT_EQ(window.received()[1].data, "raw\0bytes"s);
}

TEST_F(CopyDataX11Test, FindsWindowsByClassAndTitleLikeWindowsDoes) {
  TestWindow shown(prefix_ + "Shown", "Shown Title " + prefix_, true, true);
  // Never shown, like the host's hidden main window, yet still found.
  TestWindow hidden(prefix_ + "Hidden", "hidden " + prefix_, true, false);
  Settle();

  struct Case {
    std::string className;
    std::string title;
    Window expected;
  } cases[] = {
      {prefix_ + "Shown", "Shown Title " + prefix_, shown.xid()},
      {prefix_ + "Shown", "", shown.xid()},
      {"", "Shown Title " + prefix_, shown.xid()},
      {prefix_ + "SHOWN", "shown title " + prefix_, shown.xid()},  // any case
      {prefix_ + "Hidden", "", hidden.xid()},
      {prefix_ + "Hidden", "Shown Title " + prefix_, None},  // both must match
      {prefix_ + "Shown", "Shown", None},                    // no partial titles
      {prefix_ + "Nobody", "", None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.className, c.title), c.expected)
        << "class '" << c.className << "' title '" << c.title << "'";
  }
  EXPECT_FALSE(SendCopyDataToWindow(prefix_ + "Nobody", "", "stop"));
  EXPECT_TRUE(SendCopyDataToWindow(prefix_ + "Hidden", "", "to the hidden one"));
  ASSERT_TRUE(PumpUntil([&] { return !hidden.received().empty(); }));
  EXPECT_EQ(CopyDataText(hidden.received()[0].data), "to the hidden one");
}

TEST_F(CopyDataX11Test, PrefersAReceiverAmongWindowsOfTheSameNames) {
  // Created last, the plain window is on top; the receiver below is still the one found.
  TestWindow receiver(prefix_ + "Twin", "twin", true, false);
  TestWindow plain(prefix_ + "Twin", "twin", false, false);
  Settle();
  EXPECT_EQ(Find(prefix_ + "Twin", "twin"), receiver.xid());
}

TEST_F(CopyDataX11Test, KeepsEveryMessageOfConcurrentSendersWhole) {
  TestWindow window(prefix_ + "Busy", "busy", true, false);
  gdk_display_sync(gdk_display_get_default());

  constexpr int kSenders = 4;
  constexpr int kMessages = 25;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int m = 0; m < kMessages; ++m) {
        std::string text = "sender " + std::to_string(s) + " message " + std::to_string(m) +
                           std::string(static_cast<std::size_t>(m * 40), '.');
        SendCopyDataToWindow(prefix_ + "Busy", "", text);
      }
    });
  }
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(PumpUntil([&] { return window.received().size() == kSenders * kMessages; }))
      << window.received().size() << " arrived";

  std::map<int, int> nextOfSender;
  for (const CopyDataMessage& message : window.received()) {
    std::string text = CopyDataText(message.data);
    int s = -1;
    int m = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "sender %d message %d", &s, &m), 2) << text;
    EXPECT_EQ(text, "sender " + std::to_string(s) + " message " + std::to_string(m) +
                        std::string(static_cast<std::size_t>(m * 40), '.'));
    EXPECT_EQ(m, nextOfSender[s]++) << "out of order for sender " << s;
  }
}

TEST_F(CopyDataX11Test, LeavesAtMostOneMessageOnAWindowThatCannotReceive) {
  TestWindow foreign(prefix_ + "Foreign", "foreign", false, false);
  gdk_display_sync(gdk_display_get_default());
  EXPECT_TRUE(SendCopyDataToWindow(prefix_ + "Foreign", "", "first"));
  EXPECT_TRUE(SendCopyDataToWindow(prefix_ + "Foreign", "", "second"));

  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Atom atom = XInternAtom(display, kCopyDataAtom, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* bytes = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, foreign.xid(), atom, 0, 4096, False, AnyPropertyType,
                               &type, &format, &count, &after, &bytes),
            Success);
  std::string property(reinterpret_cast<const char*>(bytes), count);
  if (bytes != nullptr) XFree(bytes);
  std::vector<CopyDataMessage> left = DecodeCopyDataRecords(property);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(CopyDataText(left[0].data), "second");
}

}  // namespace
}  // namespace duvo3
