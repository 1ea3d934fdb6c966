/*
 * Tests TrayAction against a fake back-end that writes everything it is asked to do into one
 * FakeToolkit owned by the fixture, a clock the tests set by hand, and a post callback that
 * collects the messages meant for listeners. Each test starts with a tray named "t1" from
 * MakeTray. It drives the tray through its own methods or through the TrayBackendEvents pointer
 * the tray registers with the back-end, then reads kit_ and posted_ to see the outcome. Icons are
 * real files in a folder made for each test, because the tray refuses paths that do not exist.
 * ClampTrayText and a shell tray are checked on their own.
 */
#include "services/browser/tray_action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/common/tray_protocol.h"

namespace duvo3 {
namespace {

// An image that knows the file it came from and counts the images alive.
struct FakeImage : TrayImage {
  // The counter is held by reference, so kit_.aliveImages rises with each load and falls with each
  // destruction; tests compare it with the number of icons the tray still holds, animation frames
  // included.
  FakeImage(std::string from, int& alive) : path(std::move(from)), alive(alive) { ++alive; }
  ~FakeImage() override { --alive; }
  std::string path;
  int& alive;
};

// What the fake toolkit shows; it outlives the tray so that its end can be checked.
struct FakeToolkit {
  // Set by SetEvents to the tray's event sink; tests call its On... methods to stand for clicks,
  // menu choices and timer ticks, so it must be set before any of those calls.
  TrayBackendEvents* events = nullptr;
  int aliveImages = 0;
  bool placed = false;
  bool visible = false;
  std::string image;  // the file of the image on show; "" for a blank icon
  // Counts only successful Place calls, so a tray that tries to enter the tray twice shows as 1.
  int places = 0;
  bool timerRunning = false;
  int popups = 0;
  // When set, AppendMenuItem refuses every item; failBalloon does the same for ShowBalloon.
  bool failMenu = false;
  bool failBalloon = false;
  std::vector<TrayBalloon> balloons;
  int closedBalloons = 0;
  std::vector<std::pair<int, std::string>> menu;  // command id, caption
  // Every appended item starts enabled; SetMenuItemEnabled may add entries for ids that have no
  // menu item.
  std::map<int, bool> enabled;
};

// A null image maps to "", the same value kit_.image uses for a blank icon; any non-null image
// comes from FakeBackend::LoadImage, so the cast always meets a FakeImage.
std::string PathOf(const TrayImage* image) {
  return image ? static_cast<const FakeImage*>(image)->path : "";
}

class FakeBackend : public TrayBackend {
 public:
  explicit FakeBackend(FakeToolkit& kit) : kit_(kit) {}
  void SetEvents(TrayBackendEvents* events) override { kit_.events = events; }
  TrayImageRef LoadImage(const std::string& path) override {
    // Any path containing "broken" loads no image, so a test can offer a file that exists but
    // yields nothing.
    if (path.find("broken") != std::string::npos) return nullptr;
    return std::make_shared<FakeImage>(path, kit_.aliveImages);
  }
  // A second Place fails and changes nothing; a successful one always leaves the icon hidden until
  // Show.
  bool Place(const TrayImage* image) override {
    if (kit_.placed) return false;
    ++kit_.places;
    kit_.placed = true;
    kit_.visible = false;
    kit_.image = PathOf(image);
    return true;
  }
  // Show fails until the icon is placed and replaces the image on show, which is how frames and
  // the blank tick appear.
  bool Show(const TrayImage* image) override {
    if (!kit_.placed) return false;
    kit_.visible = true;
    kit_.image = PathOf(image);
    return true;
  }
  // Visibility is cleared either way, but success is reported only while placed.
  bool Hide() override {
    kit_.visible = false;
    return kit_.placed;
  }
  // Returns whether an icon was there, so a second Remove reports false.
  bool Remove() override {
    const bool was = kit_.placed;
    kit_.placed = kit_.visible = false;
    kit_.image.clear();
    return was;
  }
  bool ShowBalloon(const TrayBalloon& balloon) override {
    if (kit_.failBalloon) return false;
    kit_.balloons.push_back(balloon);
    return true;
  }
  void CloseBalloon() override { ++kit_.closedBalloons; }
  bool AppendMenuItem(int id, const std::string& caption) override {
    if (kit_.failMenu) return false;
    kit_.menu.emplace_back(id, caption);
    kit_.enabled[id] = true;
    return true;
  }
  bool DeleteMenuItem(int id) override {
    // std::erase_if returns how many entries went, so deleting succeeds only when exactly one
    // entry had that id.
    return std::erase_if(kit_.menu, [&](const auto& entry) { return entry.first == id; }) == 1;
  }
  // Reports success even for an id that has no item.
  bool SetMenuItemCaption(int id, const std::string& caption) override {
    for (auto& entry : kit_.menu) {
      if (entry.first == id) entry.second = caption;
    }
    return true;
  }
  bool SetMenuItemEnabled(int id, bool on) override {
    kit_.enabled[id] = on;
    return true;
  }
  void PopupMenu() override { ++kit_.popups; }
  bool StartTimer(int intervalMs) override {
    // Every test expects the tray to tick every 500 ms; TickAt and the tick tables are laid out on
    // that step.
    EXPECT_EQ(intervalMs, 500);
    kit_.timerRunning = true;
    return true;
  }
  void StopTimer() override { kit_.timerRunning = false; }

 private:
  FakeToolkit& kit_;
};

class FakeClock : public TrayClock {
 public:
  std::chrono::milliseconds Now() override { return now; }
  // Starts at 100000 ms, the base TickAt adds its offsets to.
  std::chrono::milliseconds now{100000};
};

// One message the tray posted: the listener it was meant for, the event name and its arguments.
struct Posted {
  Listener listener;
  std::string name;
  Json::Value arguments;
};

class TrayActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests from sharing icon
    // files.
    folder_ = std::filesystem::temp_directory_path() /
              ("duvo3-tray-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    tray_ = MakeTray("t1");
  }
  void TearDown() override {
    // The tray goes before the folder and before the fake toolkit, so its teardown still finds the
    // back-end's state alive.
    tray_.reset();
    std::filesystem::remove_all(folder_);
  }

  std::unique_ptr<TrayAction> MakeTray(const std::string& name) {
    TrayDeps deps;
    // Each tray gets its own back-end, but all of them write the same kit_, so counters such as
    // places carry across trays made in one test.
    deps.backend = std::make_unique<FakeBackend>(kit_);
    deps.clock = &clock_;
    deps.listeners = &listeners_;
    // Messages are stored rather than delivered, in the order the tray posts them.
    deps.post = [this](const Listener& listener, const ObjectMessage& message) {
      posted_.push_back({listener, message.name, message.arguments});
    };
    return std::make_unique<TrayAction>(name, std::move(deps));
  }

  // An icon file named `name` in the test's folder.
  std::string IconFile(const std::string& name) {
    const std::string path = (folder_ / name).string();
    // Content is written so the file exists; the tray refuses paths that are missing.
    std::ofstream(path) << "icon";
    return path;
  }
  // Adds icons "a.ico", "b.ico", ... and returns their paths.
  std::vector<std::string> AddIcons(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      // Icon i is named by the i-th letter from 'a', so a tick table maps a letter back to paths
      // by subtracting 'a'.
      paths.push_back(IconFile(std::string(1, static_cast<char>('a' + i)) + ".ico"));
      tray_->AddIcon(paths.back());
    }
    return paths;
  }
  // Lets the clock reach `ms` after the animation's start (at 100000) and the timer tick.
  void TickAt(int ms) {
    clock_.now = std::chrono::milliseconds(100000 + ms);
    // A tick is delivered only while the timer runs, so ticks after an animation ended change
    // nothing.
    if (kit_.timerRunning) kit_.events->OnTimer();
  }

  std::filesystem::path folder_;
  FakeToolkit kit_;
  FakeClock clock_;
  ListenerTable listeners_;
  std::vector<Posted> posted_;
  std::unique_ptr<TrayAction> tray_;
};

TEST_F(TrayActionTest, FirstIconEntersTheTrayHiddenAndLaterOnesShowAtTheNextShow) {
  const std::string a = IconFile("a.ico");
  const std::string b = IconFile("b.ico");
  EXPECT_FALSE(tray_->Show());  // no icon yet
  EXPECT_TRUE(tray_->AddIcon(a));
  EXPECT_TRUE(kit_.placed);
  EXPECT_FALSE(kit_.visible);
  EXPECT_EQ(kit_.image, a);
  // AddIcon reports false because Place refuses a second icon, yet the icon is kept and becomes
  // the active one, as IconIndex 1 shows.
  EXPECT_FALSE(tray_->AddIcon(b));  // the tray already holds its icon
  EXPECT_EQ(kit_.places, 1);
  EXPECT_EQ(kit_.image, a);
  EXPECT_EQ(tray_->IconIndex(), 1);
  EXPECT_TRUE(tray_->Show());
  EXPECT_TRUE(kit_.visible);
  // Show puts the active icon b on show, not the one placed first.
  EXPECT_EQ(kit_.image, b);
  EXPECT_TRUE(tray_->Hide());
  EXPECT_FALSE(kit_.visible);
}

TEST_F(TrayActionTest, MissingOrEmptyPathsAddNothingAndAnUnloadableFileTakesABlankPlace) {
  EXPECT_FALSE(tray_->AddIcon(""));
  EXPECT_FALSE(tray_->AddIcon((folder_ / "missing.ico").string()));
  EXPECT_EQ(tray_->IconIndex(), -1);
  EXPECT_FALSE(kit_.placed);
  // The file exists, so it becomes an icon without an image and shows as a blank icon.
  EXPECT_TRUE(tray_->AddIcon(IconFile("broken.ico")));
  EXPECT_EQ(tray_->IconIndex(), 0);
  EXPECT_TRUE(tray_->Show());
  EXPECT_TRUE(kit_.visible);
  EXPECT_EQ(kit_.image, "");
}

TEST_F(TrayActionTest, RemoveIconMovesTheActiveIndexByTheRules) {
  struct Case {
    int icons;
    int active;
    int index;
    int wantActive;
    int wantCount;   // icons left
    char wantShown;  // icon on show, '-' for none in the tray
  };
  // Worked cases: with three icons and icon 0 active, removing 2 makes icon 1 (b) active; with
  // icon 2 active, removing 0 makes the new first icon, b, active.
  const Case cases[] = {
      {3, 0, 5, 0, 3, 'a'},   // out of range: nothing removed, the first becomes active
      {3, 1, -1, 0, 3, 'a'},  // a negative index is a large unsigned one
      {3, 0, 2, 1, 2, 'b'},   // the one before the removed icon
      {3, 2, 0, 0, 2, 'b'},   // the new first icon
      {1, 0, 0, -1, 0, '-'},  // the last icon leaves the tray
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.icons) + " icons, remove " + std::to_string(c.index));
    // A fresh tray for each case releases the old tray's images, so aliveImages counts only this
    // case's icons.
    tray_ = MakeTray("t1");
    const std::vector<std::string> paths = AddIcons(c.icons);
    tray_->ActiveIcon(c.active);
    tray_->RemoveIcon(c.index);
    EXPECT_EQ(tray_->IconIndex(), c.wantActive);
    EXPECT_EQ(kit_.aliveImages, c.wantCount);
    if (c.wantShown == '-') {
      EXPECT_FALSE(kit_.placed);
    } else {
      // Removal also shows the new active icon, though Show was never called.
      EXPECT_TRUE(kit_.visible);
      EXPECT_EQ(kit_.image, paths[static_cast<std::size_t>(c.wantShown - 'a')]);
    }
  }
}

TEST_F(TrayActionTest, RemovedIconsAreReleasedAndTheTrayLeavesWithItsIcon) {
  AddIcons(3);
  EXPECT_EQ(kit_.aliveImages, 3);
  // Removing an icon that is not in an animation releases its image at once.
  tray_->RemoveIcon(1);
  EXPECT_EQ(kit_.aliveImages, 2);
  tray_->RemoveIcon(0);
  tray_->RemoveIcon(0);
  EXPECT_EQ(kit_.aliveImages, 0);
  EXPECT_FALSE(kit_.placed);
  EXPECT_FALSE(tray_->RemoveIcon(0));  // nothing left to remove
  // After the last icon went, a new one enters the tray again, hidden.
  EXPECT_TRUE(tray_->AddIcon(IconFile("again.ico")));
  EXPECT_TRUE(kit_.placed);
  EXPECT_FALSE(kit_.visible);
  AddIcons(2);
  // Destroying the tray releases every image and takes its icon out of the tray.
  tray_.reset();
  EXPECT_EQ(kit_.aliveImages, 0);
  EXPECT_FALSE(kit_.placed);
}

TEST_F(TrayActionTest, ActiveIconOutOfRangeTakesTheFirstOrNone) {
  EXPECT_FALSE(tray_->ActiveIcon(0));
  EXPECT_EQ(tray_->IconIndex(), -1);
  EXPECT_FALSE(kit_.visible);
  const std::vector<std::string> paths = AddIcons(2);
  // An out-of-range index still succeeds by taking icon 0 and showing it.
  EXPECT_TRUE(tray_->ActiveIcon(9));
  EXPECT_EQ(tray_->IconIndex(), 0);
  EXPECT_TRUE(kit_.visible);
  EXPECT_EQ(kit_.image, paths[0]);
  EXPECT_TRUE(tray_->ActiveIcon(1));
  EXPECT_EQ(kit_.image, paths[1]);
}

// The icon on show at each tick: a path's letter, '_' for the blank tick; after the end the
// timer is stopped and the active icon is back.
TEST_F(TrayActionTest, AnimationsShowTheirFramesWithABlankTickAndEndByRoundedSeconds) {
  struct Tick {
    int ms;
    char shown;
    bool running;
  };
  struct Case {
    const char* name;
    bool cycle;
    int flashIndex;
    int seconds;
    std::vector<Tick> ticks;
  };
  // Frames advance one per tick whatever the elapsed time: in "cycle 2 s" the ticks show a, b,
  // blank, a, b, and the fifth tick at 2400 ms still runs. The end is judged by the clock: 2500 ms
  // for 2 s and 3500 ms for 3 s. At the end the active icon b returns. A flash index past the two
  // icons shows b in turn with the blank, and -1 seconds never ends.
  const Case cases[] = {
      {"cycle 2 s", true, 0, 2,
       {{500, 'a', true}, {1000, 'b', true}, {1500, '_', true}, {2000, 'a', true},
        {2400, 'b', true}, {2500, 'b', false}}},
      {"flash past the end of the list", false, 7, 3,
       {{500, 'b', true}, {1000, '_', true}, {1500, 'b', true}, {3499, '_', true},
        {3500, 'b', false}}},
      {"cycle without end", true, 0, -1,
       {{500, 'a', true}, {1000, 'b', true}, {1500, '_', true}, {900000, 'a', true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tray_ = MakeTray("t1");
    const std::vector<std::string> paths = AddIcons(2);
    // Icon 1 is the active icon that every case expects back after its end.
    tray_->ActiveIcon(1);
    clock_.now = std::chrono::milliseconds(100000);
    EXPECT_TRUE(c.cycle ? tray_->CycleIcons(c.seconds) : tray_->FlashIcon(c.flashIndex, c.seconds));
    for (const Tick& tick : c.ticks) {
      SCOPED_TRACE(tick.ms);
      TickAt(tick.ms);
      EXPECT_TRUE(kit_.visible);
      // A blank tick shows a null image, which the fake records as "".
      EXPECT_EQ(kit_.image, tick.shown == '_' ? "" : paths[static_cast<std::size_t>(tick.shown - 'a')]);
      EXPECT_EQ(kit_.timerRunning, tick.running);
    }
  }
}

TEST_F(TrayActionTest, ZeroSecondsOnlyStopsAndAHiddenIconReturnsAtTheNextTick) {
  const std::vector<std::string> paths = AddIcons(2);
  tray_->ActiveIcon(0);
  clock_.now = std::chrono::milliseconds(100000);
  tray_->CycleIcons(10);
  TickAt(500);
  TickAt(1000);
  EXPECT_EQ(kit_.image, paths[1]);
  // Hiding during a cycle lasts only until the next tick.
  tray_->Hide();
  TickAt(1500);
  EXPECT_TRUE(kit_.visible);  // the blank tick shows the tray again
  // Zero seconds starts nothing: it stops the running cycle, succeeds, and brings back icon 0, the
  // active icon.
  EXPECT_TRUE(tray_->FlashIcon(0, 0));
  EXPECT_FALSE(kit_.timerRunning);
  EXPECT_EQ(kit_.image, paths[0]);

  // The clock stays at 101500 from the last tick, so this cycle's ten-second end is far beyond the
  // ticks that follow.
  tray_->CycleIcons(10);
  TickAt(500);
  TickAt(1000);
  EXPECT_TRUE(tray_->Stop());
  EXPECT_FALSE(kit_.timerRunning);
  // Stop also restores the active icon, not the frame last shown.
  EXPECT_EQ(kit_.image, paths[0]);
}

TEST_F(TrayActionTest, FlashWithoutIconsFailsAndCycleWithoutIconsEndsAtItsFirstTick) {
  EXPECT_FALSE(tray_->FlashIcon(0, 3));
  EXPECT_FALSE(kit_.timerRunning);
  // A cycle without icons is accepted, and its first tick stops the timer.
  EXPECT_TRUE(tray_->CycleIcons(3));
  TickAt(500);
  EXPECT_FALSE(kit_.timerRunning);
}

TEST_F(TrayActionTest, AnIconRemovedDuringAnAnimationIsReleasedWhenTheAnimationEnds) {
  AddIcons(2);
  clock_.now = std::chrono::milliseconds(100000);
  tray_->CycleIcons(1);
  // The removed icon's image stays alive while it is still a frame of the cycle.
  tray_->RemoveIcon(1);
  EXPECT_EQ(kit_.aliveImages, 2);  // still a frame
  TickAt(500);
  TickAt(1500);  // the end
  EXPECT_FALSE(kit_.timerRunning);
  EXPECT_EQ(kit_.aliveImages, 1);
}

TEST(ClampTrayTextTest, TrimsBlanksAndCutsWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t maxChars;
    std::string want;
  };
  const std::string e = "\xC3\xA9";            // é, 2 bytes
  const std::string euro = "\xE2\x82\xAC";     // €, 3 bytes
  const std::string smile = "\xF0\x9F\x98\x80";  // 4 bytes
  // maxChars counts characters, not bytes: four 2-byte characters cut to 3 keep 6 bytes. Blanks
  // are trimmed before cutting, so "  é  " with 1 keeps the é. A lone lead byte counts as one
  // character, so cutting to 2 keeps it and the "a".
  const Case cases[] = {
      {"  hi  ", 10, "hi"},
      {"\t hi\t", 10, "\t hi\t"},  // only blanks are trimmed
      {"abcdef", 3, "abc"},
      {e + e + e + e, 3, e + e + e},
      {"a" + euro + smile + "b", 3, "a" + euro + smile},
      {smile + smile, 1, smile},
      {"  " + e + "  ", 1, e},
      {"ab\xC3", 5, "ab\xC3"},    // a cut-off sequence at the end is one character
      {"\xC3" "abc", 2, "\xC3" "a"},
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClampTrayText(c.text, c.maxChars), c.want) << c.text;
  }
}

TEST_F(TrayActionTest, BalloonsClampTimeoutAndTextsAndKeepTheFlags) {
  EXPECT_FALSE(tray_->ShowBalloon(15000, 0, "text", ""));  // no icon in the tray yet
  AddIcons(1);
  struct Case {
    std::uint32_t timeout;
    std::uint32_t wantTimeout;
  };
  // Timeouts are clamped to 10000..30000 ms: 5000 rises to 10000, while 60000 and the largest
  // uint32 fall to 30000.
  const Case cases[] = {{5000, 10000}, {60000, 30000}, {15000, 15000}, {0xFFFFFFFFu, 30000}};
  for (const Case& c : cases) {
    kit_.balloons.clear();
    // Text and title are trimmed of blanks, and the flags pass through unchanged.
    EXPECT_TRUE(tray_->ShowBalloon(c.timeout, 2, "  text  ", " title "));
    ASSERT_EQ(kit_.balloons.size(), 1u);
    EXPECT_EQ(kit_.balloons[0].timeoutMs, c.wantTimeout);
    EXPECT_EQ(kit_.balloons[0].text, "text");
    EXPECT_EQ(kit_.balloons[0].title, "title");
    EXPECT_EQ(kit_.balloons[0].flags, 2u);
  }
  std::string longText;
  std::string longTitle;
  for (int i = 0; i < 300; ++i) longText += "\xC3\xA9";
  for (int i = 0; i < 70; ++i) longTitle += "\xE2\x82\xAC";
  kit_.balloons.clear();
  tray_->ShowBalloon(10000, 1, longText, longTitle);
  ASSERT_EQ(kit_.balloons.size(), 1u);
  // 300 two-byte characters are cut to 255 characters, 510 bytes; the title's 70 three-byte
  // characters are cut to 63, 189 bytes.
  EXPECT_EQ(kit_.balloons[0].text, longText.substr(0, 255 * 2));
  EXPECT_EQ(kit_.balloons[0].title, longTitle.substr(0, 63 * 3));
  // A text of blanks is no balloon: the one on show goes.
  EXPECT_EQ(kit_.closedBalloons, 0);
  kit_.balloons.clear();
  // This counts as success although nothing is shown; the balloon on show is closed once.
  EXPECT_TRUE(tray_->ShowBalloon(10000, 1, "   ", "title"));
  EXPECT_TRUE(kit_.balloons.empty());
  EXPECT_EQ(kit_.closedBalloons, 1);
  kit_.failBalloon = true;  // no notification service
  // A refusal from the back-end is what the caller sees.
  EXPECT_FALSE(tray_->ShowBalloon(10000, 0, "text", ""));
}

TEST_F(TrayActionTest, MenuItemsGetUniqueIdsAndTheirOptions) {
  EXPECT_TRUE(tray_->AddMenuItem("a", "A"));
  EXPECT_TRUE(tray_->AddMenuItem("b", "B"));
  EXPECT_TRUE(tray_->AddMenuItem("c", "C"));
  EXPECT_FALSE(tray_->AddMenuItem("a", "again"));
  using Items = std::vector<std::pair<int, std::string>>;
  // Ids are handed out from 10 upward in the order items are added.
  EXPECT_EQ(kit_.menu, (Items{{10, "A"}, {11, "B"}, {12, "C"}}));
  EXPECT_TRUE(tray_->DelMenuItem("b"));
  EXPECT_FALSE(tray_->DelMenuItem("b"));
  // Only clashes with live ids are ruled out, so D may take the id freed by "b".
  EXPECT_TRUE(tray_->AddMenuItem("d", "D"));
  ASSERT_EQ(kit_.menu.size(), 3u);
  EXPECT_EQ(kit_.menu[2].second, "D");
  EXPECT_NE(kit_.menu[2].first, 10);
  EXPECT_NE(kit_.menu[2].first, 12);
  EXPECT_TRUE(tray_->AddMenuItem("e", "E"));
  std::set<int> ids;
  for (const auto& entry : kit_.menu) ids.insert(entry.first);
  // Four items are left, and no two share an id.
  EXPECT_EQ(ids.size(), 4u);

  struct Case {
    const char* options;  // JSON
    const char* wantCaption;
    bool wantEnabled;
  };
  // The cases run in order on item "a" and each one starts from the previous one's state. Only a
  // non-empty string changes the caption. Only a bool or a number changes the enabled state. A
  // value of any other type, or null options, changes nothing.
  const Case cases[] = {
      {R"({"enabled": false})", "A", false},
      {R"({"caption": "", "enabled": true})", "A", true},
      {R"({"caption": "New"})", "New", true},
      {"null", "New", true},
      {R"({"enabled": 0})", "New", false},  // a number is a flag too
      {R"({"enabled": 1})", "New", true},
      {R"({"caption": 5, "enabled": "no"})", "New", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Json::Value options;
    Json::Reader().parse(c.options, options);
    EXPECT_TRUE(tray_->SetMenuItem("a", options));
    EXPECT_EQ(kit_.menu[0].second, c.wantCaption);
    // Item "a" was the first added and keeps id 10.
    EXPECT_EQ(kit_.enabled[10], c.wantEnabled);
  }
  // "b" was deleted, so it has nothing to set.
  EXPECT_FALSE(tray_->SetMenuItem("b", Json::Value()));
  EXPECT_FALSE(tray_->SetMenuItemCallBack(7, "b"));
}

TEST_F(TrayActionTest, AMenuChoiceReachesTheBrowserThatAskedForIt) {
  // Item "open" gets id 10 and a callback for browser 3; "plain" takes id 11 and "gone" id 12
  // until it is deleted.
  tray_->AddMenuItem(3, "open", "Open");
  tray_->AddMenuItem("plain", "Plain");
  tray_->AddMenuItem(3, "gone", "Gone");
  tray_->DelMenuItem("gone");
  // Adding an existing item again, now with a callback, registers nothing.
  EXPECT_FALSE(tray_->AddMenuItem(7, "plain", "Again"));
  kit_.events->OnRightClick();
  EXPECT_EQ(kit_.popups, 1);
  kit_.events->OnMenuChoice(0);   // dismissed
  kit_.events->OnMenuChoice(11);  // no callback
  kit_.events->OnMenuChoice(12);  // deleted with its callback
  EXPECT_TRUE(posted_.empty());
  // Only id 10 has a callback, so this one choice posts, and it carries "tray", false, the tray's
  // name and the item's name.
  kit_.events->OnMenuChoice(10);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].listener, (Listener{3, 0}));
  EXPECT_EQ(posted_[0].name, "Callback_MenuCallBack");
  Json::Value want(Json::arrayValue);
  for (const Json::Value& item : {Json::Value("tray"), Json::Value(false), Json::Value("t1"),
                                  Json::Value("open")}) {
    want.append(item);
  }
  EXPECT_EQ(posted_[0].arguments, want);
  // A later registration names another browser; one made while the toolkit refused the item
  // stands all the same.
  EXPECT_TRUE(tray_->SetMenuItemCallBack(5, "plain"));
  kit_.failMenu = true;
  // The toolkit refuses the item, yet it takes id 12, freed when "gone" was deleted, and its
  // callback for browser 6 is kept.
  EXPECT_FALSE(tray_->AddMenuItem(6, "refused", "Refused"));
  posted_.clear();
  kit_.events->OnMenuChoice(11);
  // Choice 12 reaches browser 6 with "refused", though the toolkit never had that item.
  kit_.events->OnMenuChoice(12);
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].listener.browserId, 5);
  EXPECT_EQ(posted_[1].listener.browserId, 6);
  EXPECT_EQ(posted_[1].arguments[3], "refused");
}

TEST_F(TrayActionTest, ClicksRaiseTheirEventsUnderTheirOwnNamesForTheLastListener) {
  // With no listener registered, a click posts nothing.
  kit_.events->OnDoubleClick();
  EXPECT_TRUE(posted_.empty());
  EXPECT_TRUE(tray_->AddListener(2, "OnDblClick"));
  // A second registration for the same event replaces the first, so only browser 4 hears double
  // clicks.
  EXPECT_TRUE(tray_->AddListener(4, "OnDblClick"));
  EXPECT_TRUE(tray_->AddListener(2, "OnBalloonClick"));
  // An unknown event name is accepted, but no click raises it.
  EXPECT_TRUE(tray_->AddListener(2, "OnWhatever"));
  kit_.events->OnDoubleClick();
  kit_.events->OnBalloonClick();
  ASSERT_EQ(posted_.size(), 2u);
  EXPECT_EQ(posted_[0].name, "Callback_OnDblClick");
  EXPECT_EQ(posted_[0].listener, (Listener{4, 0}));
  EXPECT_EQ(posted_[1].name, "Callback_OnBalloonClick");
  EXPECT_EQ(posted_[1].listener, (Listener{2, 0}));
  Json::Value want(Json::arrayValue);
  // Click events carry no item name, unlike menu choices.
  for (const Json::Value& item : {Json::Value("tray"), Json::Value(false), Json::Value("t1")}) {
    want.append(item);
  }
  EXPECT_EQ(posted_[1].arguments, want);
  // Removing the listener by event name silences the double click.
  tray_->RemoveListener("OnDblClick");
  posted_.clear();
  kit_.events->OnDoubleClick();
  EXPECT_TRUE(posted_.empty());
  // Another tray's listeners are its own, and a tray's go with it.
  std::unique_ptr<TrayAction> other = MakeTray("t2");
  other->AddListener(9, "OnDblClick");
  const ObjectAddress t1{ObjectKind::kTray, "t1", {}};
  const ObjectAddress t2{ObjectKind::kTray, "t2", {}};
  EXPECT_FALSE(listeners_.Find(t1, "OnDblClick").exists());
  tray_.reset();
  // Destroying t1 drops its remaining listener, the balloon click.
  EXPECT_FALSE(listeners_.Find(t1, "OnBalloonClick").exists());
  EXPECT_TRUE(listeners_.Find(t2, "OnDblClick").exists());
}

TEST(TrayShellTest, AShellDoesNothing) {
  // A shell tray is built from a name and a flag alone, with no back-end, and every call on it
  // fails or reports no icon.
  TrayAction shell("s", true);
  EXPECT_FALSE(shell.AddIcon("/"));
  EXPECT_FALSE(shell.AddMenuItem("a", "A"));
  EXPECT_FALSE(shell.AddListener(1, "OnDblClick"));
  EXPECT_FALSE(shell.CycleIcons(1));
  EXPECT_EQ(shell.IconIndex(), -1);
}

}  // namespace
}  // namespace duvo3
