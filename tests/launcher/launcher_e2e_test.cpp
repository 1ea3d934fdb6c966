// The launcher program run for real on the test display, with a stand-in host that records
// how it was started.
// GoogleTest goes first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/x11_close_request.h"
#include "launcher/launcher_texts.h"
#include "launcher_run.h"
#include "platform/copydata/copy_data_sender.h"
#include "platform/copydata/x11_window_finder.h"

namespace duvo3::launcher::test {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

constexpr auto kPrompt = 60s;  // what "at once" may take on a loaded machine (a bound, not a pace)
constexpr auto kGrace = 500ms;  // how long a thing that must not happen is given to happen

// Returning normally stops Xlib's default handler, which would end the test process on the first
// error.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// Owns one connection to the display that DISPLAY names. It may be null when there is none, which
// the fixture's SetUp checks before any test uses it.
class TestDisplay {
 public:
  TestDisplay() : display_(XOpenDisplay(nullptr)) {
    // Windows of other tests come and go while the tree is walked.
    XSetErrorHandler(&IgnoreXErrors);
  }
  ~TestDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Display* get() const { return display_; }

  // Polls every 20 ms and returns None on timeout. The search runs once more before the deadline
  // check, so a zero limit still looks once.
  Window WaitForWindow(const std::string& className, const std::string& title,
                       std::chrono::milliseconds limit) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Window found = FindTopLevelWindow(display_, className, title);
      if (found != None || std::chrono::steady_clock::now() >= deadline) return found;
      std::this_thread::sleep_for(20ms);
    }
  }

  long WindowPid(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item only: a window without _NET_WM_PID, or with another count, yields
    // -1.
    XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                       False, XA_CARDINAL, &type, &format, &count, &after, &data);
    long pid = (data != nullptr && count == 1) ? *reinterpret_cast<long*>(data) : -1;
    if (data != nullptr) XFree(data);
    return pid;
  }

  std::vector<unsigned long> Cardinals(Window window, const char* property, Atom type) const {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads at most 64 items. A missing property, or one not of format 32, gives an empty vector
    // rather than an error.
    XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64, False,
                       type, &actual, &format, &count, &after, &data);
    std::vector<unsigned long> values;
    if (data != nullptr && format == 32) {
      // Xlib hands 32-bit items over as longs, sign-extended.
      auto* items = reinterpret_cast<unsigned long*>(data);
      for (unsigned long i = 0; i < count; ++i) values.push_back(items[i] & 0xFFFFFFFFul);
    }
    if (data != nullptr) XFree(data);
    return values;
  }

  bool HasState(Window window, const char* state) const {
    // Atoms are compared as masked 32-bit values, matching what Cardinals returns.
    std::vector<unsigned long> states = Cardinals(window, "_NET_WM_STATE", XA_ATOM);
    Atom wanted = XInternAtom(display_, state, False);
    return std::find(states.begin(), states.end(), wanted) != states.end();
  }

  // The splash can be found from the moment it exists; it is complete once it is on screen.
  bool WaitUntilViewable(Window window, std::chrono::milliseconds limit) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      XWindowAttributes attributes{};
      // A zero return (the window is gone or not yet known) is treated like "not viewable yet",
      // and polling goes on until the deadline.
      if (XGetWindowAttributes(display_, window, &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  // Left, top, width and height on the screen.
  std::vector<int> Geometry(Window window) const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes' x and y are relative to the parent, which may be a window manager frame;
    // translating the origin to the root gives the position on screen.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  // The colour (0xRRGGBB) of the window's pixel at x, y; -1 when it cannot be read.
  long Pixel(Window window, int x, int y) const {
    XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    // Only the low 24 bits are kept, so a depth with alpha or padding still compares equal to
    // 0xRRGGBB values.
    const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixel;
  }

  // Focuses the window and presses the key through the server's input queue, as a user would.
  void PressKey(Window window, KeySym key) const {
    // XTest events go to whichever window has the focus, so the focus is set first. XSync makes
    // sure both events reach the server before the caller starts waiting.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

  // What the close button of a window manager would send.
  void AskToClose(Window window) const { duvo3::e2e::SendCloseRequest(display_, window); }

 private:
  Display* display_;
};

// Every test fails at once in SetUp when no X display can be opened.
class LauncherE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(display_.get(), nullptr) << "no X display";
  }
  Window WaitForSplash(std::chrono::milliseconds limit = kPrompt) const {
    // The splash is matched by class and title, both kLoadingWindowName.
    return display_.WaitForWindow(kLoadingWindowName, kLoadingWindowName, limit);
  }

  TestDisplay display_;
};

// ---- Configuration and start, without splash ----

struct StartCase {
  // Used only in SCOPED_TRACE, to tell the table's rows apart in failures.
  const char* name;
  // Prepares the installation; returns the content of "launcher.ini" ("" for none).
  std::function<std::string(LauncherRun&)> prepare;
  // The host's expected arguments, program first; empty when no host may start.
  std::function<Args(LauncherRun&)> expected;
};

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Every run below passes these to the launcher; the host must get them last, unchanged.
const Args kOwnArguments = {"-x", "two words"};

Args HostStarted(const std::string& program, const std::string& app,
                 const std::string& manifest = "") {
  Args args{program, "--app=" + app};
  if (!manifest.empty()) args.push_back("--manifest=" + manifest);
  args.insert(args.end(), kOwnArguments.begin(), kOwnArguments.end());
  return args;
}

TEST_F(LauncherE2eTest, StartsTheHostTheIniChooses) {
  auto current = [](LauncherRun& r) {
    // r.bin() ends in a slash: the default host sits in it, and the same folder is passed as the
    // app.
    return HostStarted(r.bin() + "duvo3", r.bin());
  };
  auto previous = [](LauncherRun& r) {
    // The previous version is expected one level above bin, reached through "..", as the launcher
    // passes it.
    return HostStarted(r.bin() + "../DUVO2/DUVO2.exe", r.bin());
  };
  auto none = [](LauncherRun&) { return Args{}; };
  std::vector<StartCase> cases = {
      {"no ini: the default host for the launcher's own folder",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         return "";
       },
       current},
      {"no ini and no host: nothing, silently", [](LauncherRun&) { return ""; }, none},
      {"duvo3path names the host",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         // InstallHost returns the full path of the host it installs, so the ini can name it and
         // the expectation can rebuild it from root().
         return "[global]\nduvo3path=" + r.InstallHost("custom/host3") + "\n";
       },
       [](LauncherRun& r) { return HostStarted(r.root() + "/custom/host3", r.bin()); }},
      {"duvo3path naming nothing keeps the default",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         return "[global]\nduvo3path=" + r.root() + "/custom/none\n";
       },
       current},
      {"start=2 starts the previous version at its default place",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         r.InstallHost("DUVO2/DUVO2.exe");
         return "[global]\nstart=2\n";
       },
       previous},
      {"start=2 with duvo3path and duvo2path starts duvo2path, never with a splash",
       [](LauncherRun& r) {
         // Neither default host is installed here. isShowLoading=1 with a long endTime would hold
         // the launcher open if a splash appeared, so the prompt exit checks that start=2
         // suppresses it.
         return "[global]\nstart=2\nisShowLoading=1\nendTime=60000\nduvo3path=" +
                r.InstallHost("new/host3") + "\nduvo2path=" + r.InstallHost("old/host2") + "\n";
       },
       [](LauncherRun& r) { return HostStarted(r.root() + "/old/host2", r.bin()); }},
      {"start=2 without a previous version starts nothing",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         return "[global]\nstart=2\n";
       },
       none},
      {"any other start starts the current version",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         r.InstallHost("DUVO2/DUVO2.exe");
         return "[global]\nstart=1\n";
       },
       current},
      {"apppath and manifestpath that exist, the manifest before the own arguments",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         return "[global]\napppath=" + r.MakeFolder("apps/demo") +
                "\nmanifestpath=" + r.MakeFile("apps/demo/manifest.json") + "\n";
       },
       [](LauncherRun& r) {
         return HostStarted(r.bin() + "duvo3", r.root() + "/apps/demo",
                            r.root() + "/apps/demo/manifest.json");
       }},
      {"apppath and manifestpath that do not exist are ignored",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         return "[global]\napppath=" + r.root() + "/apps/none\nmanifestpath=" + r.root() +
                "/apps/none.json\n";
       },
       current},
      {"names in any case, blanks and quotes around values, UTF-8 and backslashes in paths",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         // MakeFolder returns the absolute path it created, which the ini then quotes.
         std::string folder = r.MakeFolder("apps/\xE5\xBA\x94\xE7\x94\xA8 one");
         std::string manifest = r.MakeFile("apps/m.json");
         return "[GLOBAL]\r\n  AppPath =  \"" + folder + "\"  \r\nMANIFESTPATH='" +
                Backslashed(manifest) + "'\r\nIsShowLoading = 0\r\n";
       },
       [](LauncherRun& r) {
         return HostStarted(r.bin() + "duvo3",
                            r.root() + "/apps/\xE5\xBA\x94\xE7\x94\xA8 one",
                            r.root() + "/apps/m.json");
       }},
      {"isShowLoading other than 1 shows no splash",
       [](LauncherRun& r) {
         r.InstallHost("bin/duvo3");
         // Only the value "1" turns the splash on; "yes" must act like 0, as the quick exit shows.
         return "[global]\nisShowLoading=yes\nendTime=60000\n";
       },
       current},
      {"a splash without a host ends at once",
       [](LauncherRun&) { return "[global]\nisShowLoading=1\nendTime=60000\nsilent=1\n"; },
       none},
  };

  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh LauncherRun per case, so no host or ini from an earlier row leaks into the next.
    LauncherRun run;
    std::string ini = c.prepare(run);
    // An empty string from prepare means no launcher.ini at all, the defaults case.
    if (!ini.empty()) run.WriteIni(ini);
    run.Start(kOwnArguments);
    // The launcher must exit with 0 in every row, including those where it starts nothing.
    EXPECT_EQ(run.WaitForExit(kPrompt), 0);
    Args expected = c.expected(run);
    // Absence can only be given a bounded chance to show up, so "no host" waits kGrace while an
    // expected host gets kPrompt.
    std::optional<Args> host = run.WaitForHost(expected.empty() ? kGrace : kPrompt);
    if (expected.empty()) {
      // GoogleTest evaluates the streamed message only when the expectation fails, that is only
      // when a host was recorded, so dereferencing it there is fine.
      EXPECT_FALSE(host) << "started " << (*host)[0];
    } else {
      EXPECT_TRUE(host.has_value()) << "no host started";
      if (host) {
        EXPECT_EQ(*host, expected);
      }
    }
  }
}

// ---- The message box of a missing host ----

TEST_F(LauncherE2eTest, MissingHostIsReportedOnlyWhenNotSilent) {
  {
    // With silent=1 and no host installed, the launcher must end by itself with 0 and show
    // nothing.
    LauncherRun run;
    run.WriteIni("[global]\nsilent=1\n");
    run.Start({});
    EXPECT_EQ(run.WaitForExit(kPrompt), 0);
  }
  LauncherRun run;
  run.WriteIni("[global]\nsilent=0\n");
  run.Start({});
  // Found by caption alone, the class left empty.
  Window box = display_.WaitForWindow("", kMissingHostCaption, kPrompt);
  ASSERT_NE(box, None) << "no message box";
  // The toolkit names the window before it sets its process id: wait for the id.
  long pid = display_.WindowPid(box);
  // Up to 100 tries 20 ms apart, about two seconds, for the process id to appear.
  for (int i = 0; i < 100 && pid == -1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid = display_.WindowPid(box);
  }
  // Ties the box to this launcher and not to a window of a test running alongside.
  EXPECT_EQ(pid, run.pid());
  // The launcher must stay alive while its box is up, and end only once the box is closed.
  EXPECT_FALSE(run.WaitForExit(kGrace)) << "ended while its message box was up";
  display_.AskToClose(box);
  EXPECT_EQ(run.WaitForExit(kPrompt), 0);
  // Closing the report must not lead to a host being started afterwards.
  EXPECT_FALSE(run.WaitForHost(kGrace));
}

// ---- The splash ----

TEST_F(LauncherE2eTest, SplashEndsOnExactlyStop) {
  LauncherRun run;
  run.InstallHost("bin/duvo3");
  run.WriteIni("[global]\nisShowLoading=1\nendTime=60000\n");
  run.Start({"--from-test"});

  Window splash = WaitForSplash();
  ASSERT_NE(splash, None) << "no splash window";
  EXPECT_EQ(display_.WindowPid(splash), run.pid());
  std::optional<Args> host = run.WaitForHost(kPrompt);
  ASSERT_TRUE(host) << "the host was not started behind the splash";
  // The app folder is the launcher's own bin folder, and the launcher's arguments follow it
  // unchanged.
  EXPECT_EQ(*host, (Args{run.bin() + "duvo3", "--app=" + run.bin(), "--from-test"}));

  // Each near miss is delivered, so the send succeeds, yet none may end the splash: the match is
  // exact, case- and blank-sensitive.
  for (const char* near : {"stopx", "sto", "STOP", " stop", "stop "}) {
    EXPECT_TRUE(SendCopyDataToWindow(kLoadingWindowName, kLoadingWindowName, near)) << near;
  }
  EXPECT_FALSE(run.WaitForExit(kGrace)) << "ended on a text other than \"stop\"";

  // Found by its class alone, as applications address it.
  EXPECT_TRUE(SendCopyDataToWindow(kLoadingWindowName, "", "stop"));
  EXPECT_EQ(run.WaitForExit(kPrompt), 0);
}

TEST_F(LauncherE2eTest, SplashIsACentredWindowAboveOthersThatEndsWhenClosed) {
  LauncherRun run;
  run.InstallHost("bin/duvo3");
  run.WriteIni("[global]\nisShowLoading=1\nendTime=60000\n");
  run.Start({});
  Window splash = WaitForSplash();
  ASSERT_NE(splash, None) << "no splash window";
  // Geometry, states and pixels are read only once the window is mapped, since an unmapped window
  // gives no image.
  ASSERT_TRUE(display_.WaitUntilViewable(splash, kPrompt));

  Display* d = display_.get();
  int screenWidth = DisplayWidth(d, DefaultScreen(d));
  int screenHeight = DisplayHeight(d, DefaultScreen(d));
  EXPECT_EQ(display_.Geometry(splash),
            (std::vector<int>{screenWidth / 2 - 124, screenHeight / 2 - 60, 240, 96}));
  EXPECT_TRUE(display_.HasState(splash, "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(display_.HasState(splash, "_NET_WM_STATE_SKIP_TASKBAR"));
  std::vector<unsigned long> opacity =
      display_.Cardinals(splash, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
  ASSERT_EQ(opacity.size(), 1u);
  // The opacity property is a fraction of the full 32-bit range, so it is scaled back before
  // comparing with 229/255.
  EXPECT_NEAR(static_cast<double>(opacity[0]) / 0xFFFFFFFFu, 229.0 / 255.0, 1e-6);
  // No frame: the window manager is asked for no decorations (flags 2, decorations 0).
  std::vector<unsigned long> motif =
      display_.Cardinals(splash, "_MOTIF_WM_HINTS", AnyPropertyType);
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(motif[0] & 2u, 2u);
  EXPECT_EQ(motif[2], 0u);

  // A one-pixel black border around the picture, whose blue shows one pixel further in.
  const long black = 0;
  auto pictureShown = [&] {
    const long pixel = display_.Pixel(splash, 1, 48);
    // Black or unreadable (-1) pixels fail, as do pixels whose red outweighs blue; only a drawn
    // picture passes at (1, 48).
    return pixel > 0 && (pixel & 0xFF) > ((pixel >> 16) & 0xFF);
  };
  // Up to 250 polls of 20 ms, about five seconds, for the first paint.
  for (int i = 0; i < 250 && !pictureShown(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(pictureShown()) << "the picture was never drawn: " << display_.Pixel(splash, 1, 48);
  // Corners and edge midpoints of the 240×96 window, all on the outermost ring.
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {0, 0}, {120, 0}, {239, 0}, {0, 48}, {239, 48}, {0, 95}, {120, 95}, {239, 95}}) {
    EXPECT_EQ(display_.Pixel(splash, x, y), black) << "border at " << x << "," << y;
  }
  // One pixel in from the top edge must already differ from black.
  EXPECT_NE(display_.Pixel(splash, 120, 1), black) << "the border is more than a pixel wide";

  display_.AskToClose(splash);
  EXPECT_EQ(run.WaitForExit(kPrompt), 0);
}

TEST_F(LauncherE2eTest, SplashEndsOnEscape) {
  LauncherRun run;
  run.InstallHost("bin/duvo3");
  run.WriteIni("[global]\nisShowLoading=1\nendTime=60000\n");
  run.Start({});
  Window splash = WaitForSplash();
  ASSERT_NE(splash, None) << "no splash window";
  EXPECT_TRUE(run.WaitForHost(kPrompt));

  // Return must leave the splash up; only Escape ends it.
  display_.PressKey(splash, XK_Return);
  EXPECT_FALSE(run.WaitForExit(kGrace)) << "ended on a key other than Esc";
  // Windows of tests running alongside may take the focus away; press again if so.
  std::optional<int> exitCode;
  // Up to five Escape presses, each given a second, before the exit code is judged.
  for (int attempt = 0; attempt < 5 && !exitCode; ++attempt) {
    display_.PressKey(splash, XK_Escape);
    exitCode = run.WaitForExit(1s);
  }
  EXPECT_EQ(exitCode, 0);
}

TEST_F(LauncherE2eTest, SplashEndsWhenItsTimeRunsOut) {
  struct Case {
    const char* endTime;
    std::chrono::milliseconds atLeast;
  } cases[] = {{"1500", 1500ms}, {"abc", 0ms}, {"0", 0ms}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("endTime=") + c.endTime);
    LauncherRun run;
    run.InstallHost("bin/duvo3");
    run.WriteIni(std::string("[global]\nisShowLoading=1\nendTime=") + c.endTime + "\n");
    auto started = std::chrono::steady_clock::now();
    run.Start({});
    // A zero-time splash may be gone before it could be found, so the window is looked for only
    // when time is positive.
    if (c.atLeast > 0ms) {
      EXPECT_NE(WaitForSplash(), None);
    }
    EXPECT_EQ(run.WaitForExit(kPrompt), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, c.atLeast);
    // However short the splash, the host was started behind it.
    EXPECT_TRUE(run.WaitForHost(kPrompt));
  }
}

TEST_F(LauncherE2eTest, HostStartsEvenWhenTheSplashCannotBeShown) {
  // The first pass removes the picture; the second starts the launcher with no display at all.
  for (bool dropDisplay : {false, true}) {
    SCOPED_TRACE(dropDisplay ? "no display" : "no picture");
    LauncherRun run;
    run.InstallHost("bin/duvo3");
    if (!dropDisplay) run.RemoveSplashPicture();
    run.WriteIni("[global]\nisShowLoading=1\nendTime=60000\n");
    run.Start({"--shown"}, /*withDisplay=*/!dropDisplay);
    EXPECT_EQ(run.WaitForExit(kPrompt), 0);
    std::optional<Args> host = run.WaitForHost(kPrompt);
    EXPECT_TRUE(host.has_value()) << "no host started";
    if (host) {
      // Only the last argument is checked, which shows the launcher's own arguments still reached
      // the host.
      EXPECT_EQ(host->back(), "--shown");
    }
  }
}

}  // namespace
}  // namespace duvo3::launcher::test
