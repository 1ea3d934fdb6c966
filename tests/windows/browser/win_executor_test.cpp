// The window's messages in the browser process, on real native windows of the test display:
// property changes, answers, header maps, listeners, dialogs that answer their waiting caller
// and rows that fail without leaving their caller waiting.
#include "windows/browser/win_executor.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "host/browser/browser_client.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "windows/browser/dialog_rules.h"
#include "windows/browser/native_window.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_dialogs.h"
#include "windows/browser/win_host.h"

namespace duvo3 {
namespace {

// Released and Answer default to this browser's call semaphore and answers.
constexpr int kSender = 31;
constexpr const char* kWin = "w1";

// Runs pending main-loop work without blocking until an iteration dispatches nothing, so dialog
// responses and widget teardown take effect before the checks.
void DrainEvents() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

class WinExecutorTest : public SharedStateTest {
 protected:
  // Forces the X11 backend; without a display, gtk_init_check fails and the ASSERT ends the test.
  // The semaphore is drained so that Released counts only posts made during this test.
  void SetUp() override {
    SharedStateTest::SetUp();
    gdk_set_allowed_backends("x11");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
    ProcessSettings().app_name = "win-exec-app";
    Listeners().Clear();
    OpenSharedState(kSender);
    CreateCallSemaphore(kSender);
    DrainCallSemaphore(kSender);
  }
  void TearDown() override {
    // Open dialogs are cancelled while the windows still exist, which answers any waiting callers,
    // before the objects and listeners are dropped.
    for (const auto& [name, win] : BrowserWinObjects()) CancelWinDialogs(name);
    BrowserWinObjects().clear();
    Listeners().Clear();
    DrainEvents();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // A shown window without a browser, recorded in the shared state with its geometry.
  BrowserWinHost& MakeWin(int borderStyle = 2, const std::function<void(WindowOptions&)>& adjust = {}) {
    WindowOptions options;
    options.borderStyle = borderStyle;
    options.left = 100;
    options.top = 80;
    options.width = 300;
    options.height = 200;
    options.maxWidth = 500;
    options.maxHeight = 400;
    if (adjust) adjust(options);
    GtkWidget* window = MakeNativeWindow(options, kWin, gtk_label_new(""));
    auto win = std::make_shared<BrowserWinHost>(kWin, options, nullptr, window);
    // The normal options are the geometry that leaving the maximised state returns to (see the
    // maximise test).
    win->normalOptions() = options;
    BrowserWinObjects()[kWin] = win;
    ShowNativeWindow(window, options);
    Json::Value record(Json::objectValue);
    record["name"] = kWin;
    record["left"] = options.left;
    record["top"] = options.top;
    record["width"] = options.width;
    record["height"] = options.height;
    record["title"] = "before";
    RegistryPut(kRegistryKindWin, record);
    return *win;
  }

  static Json::Value Record() { return RegistryGet(kRegistryKindWin, kWin); }

  // The page's whole record with the written member, as dwin sends it.
  static Json::Value WithMember(const std::string& property, const Json::Value& value) {
    Json::Value object = Record();
    object[property] = value;
    return object;
  }

  // winName defaults to the window made here; "other" and "gone" address windows that do not
  // exist.
  static ObjectMessage Message(const std::string& name, std::vector<Json::Value> items,
                               bool wait = false, const std::string& winName = kWin) {
    ObjectMessage message = ObjectMessage::ForWin(name, wait, winName);
    for (const Json::Value& item : items) message.Add(item);
    return message;
  }

  // A waiting message's caller awaits its answer from the moment it sends it.
  std::optional<ReplyRule> Run(const ObjectMessage& message, int sender = kSender) {
    // The expectation is registered before Execute, since rows answered now file their answer
    // during Execute.
    if (message.Waits()) ExpectCallAnswer(sender, message.sequence);
    return executor_.Execute(MessageSource{sender, nullptr}, message);
  }

  // What was filed for the message's caller (null when nothing); for a message that does not
  // wait, what was filed under the window and message name.
  static Json::Value Answer(const ObjectMessage& message, int sender = kSender) {
    // ReplyStoreTake consumes the filed value, so a second Answer for the same message finds null.
    if (!message.Waits()) return ReplyStoreTake(ReplyBaseKey(*message.Address(), message.name));
    return FiledCallAnswer(sender, message.sequence);
  }

  // Draining also resets the count, so each call sees only posts made since the one before.
  static bool Released(int sender = kSender) { return DrainCallSemaphore(sender) > 0; }

  WinExecutor executor_;
};

// Setting a property applies it to the window and its options and records the member as
// rewritten.
TEST_F(WinExecutorTest, PropertyChangesApplyAndRecordTheRewrittenMember) {
  struct Case {
    int borderStyle;
    const char* property;
    Json::Value value;
    Json::Value recorded;
    std::function<void(BrowserWinHost&)> check;
  };
  // Width 5000 is clamped to maxWidth 500. On style 0, opacity 150 becomes 100 with the widget
  // fully opaque. On style 3, opacity 40 maps to 102/255 on the widget (40% of 255). On style 2,
  // 150 is recorded as given while the options stay at 100.
  const Case cases[] = {
      {2, "width", 5000, 500, [](BrowserWinHost& win) { EXPECT_EQ(win.options().width, 500); }},
      {2, "height", 250, 250, [](BrowserWinHost& win) { EXPECT_EQ(win.options().height, 250); }},
      {2, "left", 140, 140, [](BrowserWinHost& win) { EXPECT_EQ(win.options().left, 140); }},
      {0, "opacity", 150, 100,
       [](BrowserWinHost& win) {
         EXPECT_EQ(win.options().opacity, 100);
         EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(win.window()), 1.0);
       }},
      {3, "opacity", 40, 40,
       [](BrowserWinHost& win) {
         EXPECT_EQ(win.options().opacity, 40);
         EXPECT_NEAR(gtk_widget_get_opacity(win.window()), 102 / 255.0, 0.01);
       }},
      // A window with a system frame is never faded, but the value is still recorded.
      {2, "opacity", 150, 150, [](BrowserWinHost& win) { EXPECT_EQ(win.options().opacity, 100); }},
      {2, "title", "after",  "after",
       [](BrowserWinHost& win) {
         EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(win.window())), "after");
       }},
      {2, "enabled", false, false,
       [](BrowserWinHost& win) {
         EXPECT_FALSE(win.options().enabled);
         EXPECT_FALSE(gtk_widget_get_sensitive(win.window()));
       }},
      {2, "visible", false, false,
       [](BrowserWinHost& win) {
         EXPECT_FALSE(win.options().visible);
         EXPECT_FALSE(gtk_widget_get_visible(win.window()));
       }},
      {2, "zoomLevel", 2.5, 2.5, [](BrowserWinHost& win) { EXPECT_DOUBLE_EQ(win.options().zoomLevel, 2.5); }},
      {2, "url", "https://example.org", "https://example.org",
       [](BrowserWinHost& win) { EXPECT_EQ(win.options().url.rfind("https://example.org", 0), 0u); }},
      {2, "defaultDownloadPath", "/tmp/down", "/tmp/down",
       [](BrowserWinHost& win) { EXPECT_EQ(win.options().defaultDownloadPath, "/tmp/down"); }},
      // A name the table does not know is only recorded.
      {2, "colour", "red", "red",
       [](BrowserWinHost& win) {
         EXPECT_EQ(win.options().width, 300);
         EXPECT_EQ(win.options().opacity, 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " on style " + std::to_string(c.borderStyle));
    // A new window for every case, since the border style differs between cases.
    BrowserWinHost& win = MakeWin(c.borderStyle);
    Json::Value object = WithMember(c.property, c.value);
    // The call rewrites the member in the object passed and in the registry record; both are
    // checked.
    ModifyWinProperty(win, c.property, object);
    EXPECT_EQ(object[c.property], c.recorded);
    EXPECT_EQ(Record()[c.property], c.recorded);
    c.check(win);
    // Dropped so that the next MakeWin can reuse the same name.
    BrowserWinObjects().clear();
  }
}

// Every value here is the one MakeWin set. Had the call written the record, its title would have
// become "changed elsewhere".
TEST_F(WinExecutorTest, AnUnchangedCornerOrSizeChangesNothingNotEvenTheRecord) {
  BrowserWinHost& win = MakeWin();
  for (const char* property : {"top", "left", "width", "height"}) {
    Json::Value object = Record();
    object["title"] = "changed elsewhere";
    ModifyWinProperty(win, property, object);
    EXPECT_EQ(Record()["title"], "before") << property;
  }
}

TEST_F(WinExecutorTest, AValueOfTheWrongKindThrowsAndRecordsNothing) {
  BrowserWinHost& win = MakeWin();
  Json::Value object = WithMember("width", "wide");
  // The bad value throws before either the options or the record change.
  EXPECT_ANY_THROW(ModifyWinProperty(win, "width", object));
  EXPECT_EQ(Record()["width"], 300);
  EXPECT_EQ(win.options().width, 300);
}

TEST_F(WinExecutorTest, MaximisingAndRestoringReturnsToTheNormalGeometry) {
  BrowserWinHost& win = MakeWin();
  Json::Value maximised = WithMember("windowState", 2);
  // Maximising fills the maximum size from the corner: 0,0 at 500x400.
  ModifyWinProperty(win, "windowState", maximised);
  EXPECT_EQ((Band{win.options().left, win.options().top, win.options().width, win.options().height}),
            (Band{0, 0, 500, 400}));
  EXPECT_EQ(maximised["width"], 500);
  EXPECT_EQ(maximised["left"], 0);
  EXPECT_EQ(Record()["windowState"], 2);

  // Hidden first, so restoring has to show the window again, as 650 and 651 check.
  gtk_widget_hide(win.window());
  Json::Value restored = WithMember("windowState", 0);
  ModifyWinProperty(win, "windowState", restored);
  EXPECT_EQ((Band{win.options().left, win.options().top, win.options().width, win.options().height}),
            (Band{100, 80, 300, 200}));
  EXPECT_EQ(restored["left"], 100);
  EXPECT_EQ(restored["top"], 80);
  EXPECT_EQ(restored["width"], 300);
  EXPECT_EQ(restored["height"], 200);
  EXPECT_EQ(restored["visible"], true);
  EXPECT_TRUE(gtk_widget_get_visible(win.window()));
}

TEST_F(WinExecutorTest, MinimisingHidesOnlyAWindowThatGoesToTheTray) {
  struct Case {
    bool minimizeToTray;
    bool onTaskbar;
    bool visible;
  };
  // Hidden only with both minimizeToTray and onTaskbar; either one alone leaves the window
  // visible.
  for (const Case& c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
    BrowserWinHost& win = MakeWin(2, [&](WindowOptions& options) {
      options.minimizeToTray = c.minimizeToTray;
      options.onTaskbar = c.onTaskbar;
    });
    Json::Value object = WithMember("windowState", 1);
    ModifyWinProperty(win, "windowState", object);
    EXPECT_EQ(win.options().visible, c.visible) << c.minimizeToTray << c.onTaskbar;
    EXPECT_EQ(gtk_widget_get_visible(win.window()), c.visible) << c.minimizeToTray << c.onTaskbar;
    // The object gets visible=false written only when the window was hidden.
    EXPECT_EQ(object["visible"].isBool() && !object["visible"].asBool(), !c.visible);
    BrowserWinObjects().clear();
  }
}

TEST_F(WinExecutorTest, UnknownWindowsAndNamesDoNothingAndDecisionsAreKnown) {
  MakeWin();
  // An unknown window gives no rule and records nothing.
  EXPECT_EQ(Run(Message("ModifyWinProperty", {"colour", R"({"colour":"red"})"}, false, "other")),
            std::nullopt);
  EXPECT_TRUE(Record()["colour"].isNull());
  EXPECT_EQ(Run(Message("Bogus", {})), std::nullopt);
  // A Continue with nothing held still has a rule: no reply.
  EXPECT_EQ(Run(Message("Continue_OnCloseQuery", {})), ReplyRule::kNoReply);
  EXPECT_EQ(Run(Message("ModifyWinProperty", {"colour", R"({"colour":"red"})"})),
            ReplyRule::kNoReply);
  EXPECT_EQ(Record()["colour"], "red");
}

// Waiting callers are released by the router, by the row's answerer or by the dialog; a
// dialog answered by the router would be released before the user chose.
TEST_F(WinExecutorTest, WaitingMessagesHaveTheRulesOfTheirAnswerers) {
  const std::pair<const char*, ReplyRule> cases[] = {
      {kWinCanGoBackMessage, ReplyRule::kAnsweredNow},
      {kWinCanGoForwardMessage, ReplyRule::kAnsweredNow},
      {kWinMainFrameUrlMessage, ReplyRule::kAnsweredNow},
      {kWinSourceMessage, ReplyRule::kAnsweredElsewhere},
      {kWinTextMessage, ReplyRule::kAnsweredElsewhere},
      {kWinFileDialogMessage, ReplyRule::kAnsweredLater},
      {kWinSelectDirMessage, ReplyRule::kAnsweredLater},
      {kWinMsgMessage, ReplyRule::kAnsweredLater},
  };
  for (const auto& [name, rule] : cases) {
    bool found = false;
    // Scans every row; found proves the name has a row, and a second row with the same name would
    // be checked too.
    for (const ExecutorRow<BrowserWinHost>& row : WinMessageTable()) {
      if (std::string(row.name) != name) continue;
      found = true;
      EXPECT_EQ(row.rule, rule) << name;
    }
    EXPECT_TRUE(found) << name;
  }
}

TEST_F(WinExecutorTest, PropertyReadsAreFiledUnderTheWindowAndMessageName) {
  MakeWin();
  struct Case {
    const char* name;
    bool wait;
    Json::Value data;
  };
  // A window without a browser reads false for both navigation checks and an empty main-frame URL.
  const Case cases[] = {
      {kWinCanGoBackMessage, true, false},
      {kWinCanGoForwardMessage, true, false},
      {kWinMainFrameUrlMessage, true, ""},
      // Filed also for a caller that does not wait.
      {kWinCanGoBackMessage, false, false},
  };
  for (const Case& c : cases) {
    const ObjectMessage message = Message(c.name, {kSender}, c.wait);
    EXPECT_EQ(Run(message), ReplyRule::kAnsweredNow) << c.name;
    EXPECT_EQ(Answer(message), c.data) << c.name;
  }
  // The base key is the window's name followed by the message's name.
  EXPECT_EQ(ReplyBaseKey(*Message("CanGoBack", {}).Address(), "CanGoBack"), "w1CanGoBack");
}

TEST_F(WinExecutorTest, HeaderMapFollowsTheMessages) {
  BrowserWinHost& win = MakeWin();
  // An array given before any map leaves the map null.
  Run(Message("SetHeaderMap", {R"(["X-One"])"}));
  EXPECT_TRUE(win.extraHeaders().isNull());
  Run(Message("SetHeaderMap", {R"({"X-One":"1"})"}));
  EXPECT_EQ(win.extraHeaders()["X-One"], "1");
  // After a map was set, an array leaves an empty object rather than null.
  Run(Message("SetHeaderMap", {"[1]"}));
  EXPECT_TRUE(win.extraHeaders().isObject());
  EXPECT_TRUE(win.extraHeaders().empty());
  Run(Message("SetHeaderMap", {R"({"X-Two":"2"})"}));
  Run(Message("ClearHeaderMap", {}));
  EXPECT_TRUE(win.extraHeaders().isObject());
  EXPECT_TRUE(win.extraHeaders().empty());
}

TEST_F(WinExecutorTest, ListenersAreTheWindowsOwnAndGoWithIt) {
  BrowserWinHost& win = MakeWin();
  // The items are the event name and the frame id; the listener's browser is the sender.
  Run(Message("AddListener", {"OnCloseQuery", Json::UInt64(7)}));
  const Listener listener = FindWinListener(win, "OnCloseQuery");
  EXPECT_EQ(listener.browserId, kSender);
  EXPECT_EQ(listener.frameId, 7u);
  // The window's listener is not registered under the application's address.
  EXPECT_FALSE(Listeners().Find(ObjectAddress::App(), "OnCloseQuery").exists());
  Run(Message("RemoveListener", {"OnCloseQuery"}));
  EXPECT_FALSE(FindWinListener(win, "OnCloseQuery").exists());

  Run(Message("AddListener", {"OnLoadEnd", 0}));
  // Removing the window drops its listeners with it.
  RemoveWinObject(kWin);
  EXPECT_FALSE(Listeners().Find(ObjectAddress{ObjectKind::kWin, kWin, ""}, "OnLoadEnd").exists());
}

// A row that throws (a property of the wrong kind, PDF settings of the wrong kind) or cannot
// reach its answerer still releases its waiting caller; the host log says what failed.
TEST_F(WinExecutorTest, FailingRowsStillReleaseTheirWaitingCaller) {
  MakeWin();
  const std::string hostLog = ProcessSettings().logs.host_log_path;
  // The host log goes to a file of this process, removed before and after and restored at the end.
  const std::string log = ProcessSettings().logs.host_log_path = "/tmp/win-exec-" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  auto client = BrowserClient::Create();
  // The router runs the window's messages through this executor until it is unset at the end.
  BrowserClient::SetExecutor(ObjectKind::kWin, std::make_shared<WinExecutor>());
  const ObjectMessage cases[] = {
      Message("ModifyWinProperty", {"width", R"({"width":"wide"})"}, true),
      Message("PrintToPDF", {"/tmp/never.pdf", R"({"paper_width":"8.5"})"}, true),
      // The window has no web process to answer.
      Message("Source", {kSender}, true),
      Message("Text", {kSender}, true),
      Message("CanGoBack", {kSender}, true, "gone"),
  };
  for (const ObjectMessage& message : cases) {
    client->RouteBrowserMessage(MessageSource{kSender, nullptr}, message, true);
    EXPECT_TRUE(Released()) << message.name << " " << message.ObjectName();
  }
  // The rejected settings stop any PDF from being written.
  EXPECT_EQ(access("/tmp/never.pdf", F_OK), -1);
  const std::string logged = ReadFileText(log);
  // Only the two throwing rows are checked in the log, each under the router's prefix and "win
  // <message>: ".
  for (const char* failed : {"win ModifyWinProperty: ", "win PrintToPDF: "}) {
    EXPECT_NE(logged.find(std::string(kRouterErrorPrefix) + failed), std::string::npos)
        << failed << " not in " << logged;
  }
  std::remove(log.c_str());
  ProcessSettings().logs.host_log_path = hostLog;
  BrowserClient::SetExecutor(ObjectKind::kWin, nullptr);
  BrowserProcess().client.reset();
}

TEST_F(WinExecutorTest, FlashingLastsUntilTheWindowIsFocused) {
  BrowserWinHost& win = MakeWin();
  Run(Message("Flash", {}));
  EXPECT_TRUE(gtk_window_get_urgency_hint(GTK_WINDOW(win.window())));
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.in = TRUE;
  // The event's window gets its own reference, since gdk_event_free releases it.
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(win.window())));
  gtk_widget_send_focus_change(win.window(), focus);
  gdk_event_free(focus);
  // Focusing the window ends the urgency that Flash set.
  EXPECT_FALSE(gtk_window_get_urgency_hint(GTK_WINDOW(win.window())));
}

TEST_F(WinExecutorTest, CloseDropsTheWindowAndItsRecord) {
  MakeWin();
  ASSERT_TRUE(Record().isObject());
  // Close needs no reply; the window object and its record both go.
  EXPECT_EQ(Run(Message("Close", {})), ReplyRule::kNoReply);
  EXPECT_EQ(FindWin(kWin), nullptr);
  EXPECT_TRUE(Record().isNull());
}

// Returns the last message dialog among the toplevels, or null when none; g_list_free frees only
// the list.
GtkWidget* OpenMessageBox() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_MESSAGE_DIALOG(item->data)) found = GTK_WIDGET(item->data);
  }
  g_list_free(windows);
  return found;
}

TEST_F(WinExecutorTest, MessageBoxAnswersTheButtonAndEscapeOnlyWhereItMay) {
  MakeWin();
  struct Case {
    int type;
    std::function<void(GtkWidget*)> close;
    Json::Value answer;  // null: the box stays open
  };
  // Type 4 answered No gives No. Closing type 1 gives Cancel and closing type 0x40 gives Ok, while
  // closing type 4 leaves the box open and the caller waiting.
  const Case cases[] = {
      {4, [](GtkWidget* box) { gtk_dialog_response(GTK_DIALOG(box), kMsgAnswerNo); }, kMsgAnswerNo},
      {1, [](GtkWidget* box) { gtk_window_close(GTK_WINDOW(box)); }, kMsgAnswerCancel},
      {0x40, [](GtkWidget* box) { gtk_window_close(GTK_WINDOW(box)); }, kMsgAnswerOk},
      {4, [](GtkWidget* box) { gtk_window_close(GTK_WINDOW(box)); }, Json::Value()},
  };
  for (const Case& c : cases) {
    const ObjectMessage message = Message("Msg", {"Save changes?", "Editor", c.type}, true);
    EXPECT_EQ(Run(message), ReplyRule::kAnsweredLater);
    GtkWidget* box = OpenMessageBox();
    ASSERT_NE(box, nullptr) << c.type;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Editor");
    // The caller stays waiting until the box is answered.
    EXPECT_FALSE(Released());
    c.close(box);
    DrainEvents();
    if (c.answer.isNull()) {
      EXPECT_EQ(OpenWinDialogs(kWin), 1) << c.type;
      EXPECT_FALSE(Released()) << c.type;
      // The window going answers Cancel all the same.
      CancelWinDialogs(kWin);
      EXPECT_EQ(Answer(message), kMsgAnswerCancel);
    } else {
      EXPECT_EQ(Answer(message), c.answer) << c.type;
    }
    // In every case the caller is released exactly when an answer is filed.
    EXPECT_TRUE(Released()) << c.type;
    EXPECT_EQ(OpenWinDialogs(kWin), 0) << c.type;
    DrainEvents();
    EXPECT_EQ(OpenMessageBox(), nullptr) << c.type;
  }
}

// Only visible file choosers count.
std::vector<GtkWidget*> OpenFileDialogs() {
  std::vector<GtkWidget*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      found.push_back(GTK_WIDGET(item->data));
    }
  }
  g_list_free(windows);
  return found;
}

// The open flag opens an open dialog (several files when asked), else a save dialog; the
// filter pairs become the dialog's filters; a saved name gets the default extension.
TEST_F(WinExecutorTest, FileDialogsAreOfTheirKindAndAnswerTheChosenPaths) {
  MakeWin();
  char folderTemplate[] = "/tmp/duvo3-win-dialog-XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  struct Case {
    ObjectMessage message;
    GtkFileChooserAction action;
    bool several;
    std::vector<std::string> filters;
    std::string answer;
  };
  // A filter text of name/pattern pairs gives one filter per name, and an empty one gives a single
  // all-files filter. The save case's name "report" with extension "txt" answers the JSON array
  // text of folder/report.txt.
  const Case cases[] = {
      {Message("FileDialog", {true, "Open", folder, true, "", "", "Text|*.txt|All|*.*", 2}, true),
       GTK_FILE_CHOOSER_ACTION_OPEN, true, {"Text", "All"}, ""},
      {Message("FileDialog", {true, "Open", folder, false, "", "", "", 0}, true),
       GTK_FILE_CHOOSER_ACTION_OPEN, false, {kAllFilesFilterName}, ""},
      {Message("FileDialog", {false, "Save", folder, false, "report", "txt", "", 0}, true),
       GTK_FILE_CHOOSER_ACTION_SAVE, false, {kAllFilesFilterName},
       "[\"" + folder + "/report.txt\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.Argument(1).asString());
    Run(c.message);
    DrainEvents();
    const std::vector<GtkWidget*> dialogs = OpenFileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialogs.front());
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), c.action);
    EXPECT_EQ(gtk_file_chooser_get_select_multiple(chooser), c.several);
    std::vector<std::string> filters;
    GSList* list = gtk_file_chooser_list_filters(chooser);
    for (GSList* item = list; item != nullptr; item = item->next) {
      filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
    }
    g_slist_free(list);
    EXPECT_EQ(filters, c.filters);
    EXPECT_FALSE(Released());
    // The open cases are cancelled and answer ""; the save case accepts the name it was opened
    // with.
    gtk_dialog_response(GTK_DIALOG(dialogs.front()),
                        c.answer.empty() ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
    // The save dialog looks at the chosen name's folder before it answers.
    const gint64 deadline = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
    // Polls the main loop for up to 3 seconds, sleeping 10 ms whenever it is idle, until the
    // dialog is done.
    while (OpenWinDialogs(kWin) > 0 && g_get_monotonic_time() < deadline) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10000);
    }
    EXPECT_TRUE(Released());
    EXPECT_EQ(Answer(c.message), c.answer);
    EXPECT_EQ(OpenWinDialogs(kWin), 0);
  }
  // Nothing was saved, so the folder is empty and rmdir can remove it.
  rmdir(folder.c_str());
}

TEST_F(WinExecutorTest, DialogsOpenWhenTheWindowGoesAnswerTheirCallerEmpty) {
  MakeWin();
  const ObjectMessage cases[] = {
      Message("FileDialog", {true, "Open", "/tmp", true, "", "", "Text|*.txt", 1}, true),
      Message("FileDialog", {false, "Save", "/tmp", false, "a", "txt", "", 0}, true),
      Message("SelectDir", {"Folder", "", "/tmp"}, true),
      Message("Msg", {"text", "caption", 4}, true),
  };
  // Each from a browser of its own: a browser waits for one call at a time.
  for (int i = 0; i < 4; ++i) {
    // Each browser gets its own semaphore, drained before use.
    CreateCallSemaphore(kSender + i);
    DrainCallSemaphore(kSender + i);
    EXPECT_EQ(Run(cases[i], kSender + i), ReplyRule::kAnsweredLater) << cases[i].name;
  }
  DrainEvents();
  EXPECT_EQ(OpenWinDialogs(kWin), 4);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Released(kSender + i));
  // Removing the window ends all four dialogs and answers their callers.
  RemoveWinObject(kWin);
  EXPECT_EQ(OpenWinDialogs(kWin), 0);
  // Each caller is released and finds its answer filed.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Released(kSender + i));
  // The file and folder dialogs answer "", and the message box answers Cancel.
  EXPECT_EQ(Answer(cases[0], kSender), "");
  EXPECT_EQ(Answer(cases[1], kSender + 1), "");
  EXPECT_EQ(Answer(cases[2], kSender + 2), "");
  EXPECT_EQ(Answer(cases[3], kSender + 3), kMsgAnswerCancel);
}

}  // namespace
}  // namespace duvo3
