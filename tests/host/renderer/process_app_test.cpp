/*
 * Tests how the web process's application answers browser announcements and new or released script
 * contexts. It decides which documents are trusted, runs per-slot installers on them, makes one
 * application object and shares it, and hands each context's setup the window and page hosts of
 * its own browser. The fixture gives every context slot an installer that records the setup and
 * slot number, and the application-object slot also puts the real object on the context's global.
 * Messages posted to frames are collected in a list. Registry records put before a browser's first
 * context decide which window host is made, and TearDown undoes every process-wide hook.
 */
#include "host/renderer/process_app.h"

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/app_registry.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/common/shared_state_objects.h"
#include "host/common/call_semaphore.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/script_contexts.h"
#include "windows/renderer/context_hosts.h"
#include "host/renderer/context_installers.h"
#include "services/renderer/tray_family.h"
#include "windows/renderer/win_lookups.h"
#include "host/common/app_settings.h"
#include "lib/script/gobject_ref.h"
#include "windows/renderer/page_host.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {
namespace {

// Also the suffix of the window copy "main_7" made for a Chrome-style tab.
constexpr int kBrowser = 7;
constexpr int kOtherBrowser = 8;
constexpr const char* kOwnUrl = "duvo-app://proc-app/index.html";

// One message the application posted to a frame, as caught by the fixture's poster.
struct Posted {
  int browserId;
  std::uint64_t frameId;
  ObjectMessage message;
};

class ProcessAppTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "proc";
    Json::Value record(Json::objectValue);
    record["name"] = "proc";
    record["browserId"] = 1;
    ASSERT_TRUE(RegistryPut(kRegistryKindApp, record));
    // Trusted are the application's own host "proc-app" and one http origin; the tests show that
    // port 8124 of the same address is not trusted.
    app.SetTrustedOrigins(TrustedOrigins("proc-app", {"http://127.0.0.1:8123"}));
    app.SetFramePoster([this](int browserId, std::uint64_t frameId, const ObjectMessage& message) {
      posted.push_back({browserId, frameId, message});
    });
    // The windows find a context's window and page, as the extension registers them.
    SetContextHostResolver(&ResolveContextHosts);
    // Each slot notes what it was given; "dapp" is the real one.
    for (int slot = 0; slot < kContextSlotCount; ++slot) {
      // The first function runs when a slot is installed, the second when it is released; both
      // only record the slot so the tests can compare sequences.
      SetContextInstaller(static_cast<ContextSlot>(slot), ContextInstaller{
          [this, slot](const ContextSetup& setup) {
            installs.push_back(setup);
            slots.push_back(slot);
            // Only this slot gives the context a real global; the other slots leave nothing
            // behind, so a "typeof dapp" check shows whether the application slot ran.
            if (static_cast<ContextSlot>(slot) == ContextSlot::kAppObject) {
              SetScriptGlobal(setup.context, kAppGlobalName, *AppObjectInstance());
            }
          },
          [this, slot](JSCContext*) { releasedSlots.push_back(slot); }});
    }
  }

  // Every slot's installer is emptied, so later tests see no recording hooks that capture this
  // fixture.
  void TearDown() override {
    for (int slot = 0; slot < kContextSlotCount; ++slot) {
      SetContextInstaller(static_cast<ContextSlot>(slot), ContextInstaller{});
    }
    SetContextHostResolver(nullptr);
    ReplaceAppObject(nullptr);
    // Cached script objects are keyed by context; clearing them keeps entries of this test's
    // contexts from reaching the next.
    ScriptObjectCache().Clear();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // The document's origin is its URL's unless `origin` says otherwise (a sandboxed one).
  bool Create(JSCContext* context, const std::string& url, int browserId = kBrowser,
              bool mainFrame = true, const char* origin = nullptr) {
    // Cleared first, so after a call they hold only what this one context received.
    slots.clear();
    installs.clear();
    // Main frames use frame id 1 and others 2; the result tells whether the document was taken as
    // trusted.
    return app.OnContextCreated(url, origin != nullptr ? origin : SerialisedOrigin(url), nullptr,
                                nullptr, context, browserId, mainFrame ? 1 : 2, mainFrame);
  }

  static std::string SerialisedOrigin(const std::string& url) {
    std::optional<UrlOrigin> origin = OriginOfUrl(url);
    if (!origin) return "null";
    return origin->scheme + "://" + origin->host +
           (origin->port != -1 ? ":" + std::to_string(origin->port) : "");
  }

  // "typeof" yields "undefined" for a global that was never defined instead of throwing.
  static std::string TypeOf(JSCContext* context, const char* name) {
    const std::string source = std::string("typeof ") + name;
    GRef<JSCValue> value(jsc_context_evaluate(context, source.c_str(), -1));
    g_autofree char* text = jsc_value_to_string(value.get());
    return text;
  }

  // Always for `kBrowser`; `pname` names the window of a page.
  static BrowserIdentity Identity(const char* type, const char* name, const char* pname = "") {
    return BrowserIdentity{kBrowser, type, name, pname};
  }

  ProcessApp app;
  std::vector<Posted> posted;
  std::vector<ContextSetup> installs;
  std::vector<int> slots;
  std::vector<int> releasedSlots;
};

TEST_F(ProcessAppTest, UntrustedDocumentsGetNothingAndMakeNothing) {
  GRef<JSCContext> context(jsc_context_new());
  for (const char* url : {"http://127.0.0.1:8124/x.html", "https://evil.test/", "about:blank",
                          "duvo-app://other/index.html"}) {
    // Another port, another scheme, about:blank and another application host are all untrusted: no
    // slot runs for any of them.
    EXPECT_FALSE(Create(context.get(), url)) << url;
    EXPECT_TRUE(slots.empty()) << url;
  }
  // Sandboxed documents of trusted URLs: their origin is opaque.
  for (const char* url : {kOwnUrl, "http://127.0.0.1:8123/x.html"}) {
    // Trust follows the document's origin, not its URL: with an opaque origin, even the
    // application's own address is refused.
    EXPECT_FALSE(Create(context.get(), url, kBrowser, false, "null")) << url;
    EXPECT_TRUE(slots.empty()) << url;
  }
  EXPECT_EQ(AppObjectInstance(), nullptr);
  EXPECT_FALSE(FindScriptContext(context.get()).has_value());
  EXPECT_EQ(TypeOf(context.get(), "dapp"), "undefined");
}

// A process of IE views puts only window.external's slot on trusted documents, makes no
// application object, and gives untrusted documents nothing.
TEST_F(ProcessAppTest, AProcessOfIeViewsFillsOnlyTheExternalSlotOfTrustedDocuments) {
  app.SetServesIeViews(true);
  app.OnBrowserCreated(kBrowser, Identity("iepage", "iep", "w1"));
  GRef<JSCContext> context(jsc_context_new());
  ASSERT_TRUE(Create(context.get(), kOwnUrl));
  EXPECT_EQ(slots, (std::vector<int>{static_cast<int>(ContextSlot::kIeExternal)}));
  ASSERT_TRUE(Create(context.get(), "http://127.0.0.1:8123/remote.html"));
  EXPECT_EQ(slots, (std::vector<int>{static_cast<int>(ContextSlot::kIeExternal)}));
  EXPECT_FALSE(Create(context.get(), "http://127.0.0.1:8124/remote.html"));
  EXPECT_TRUE(slots.empty());
  EXPECT_EQ(AppObjectInstance(), nullptr);
  EXPECT_EQ(TypeOf(context.get(), "dapp"), "undefined");
}

TEST_F(ProcessAppTest, TheFirstTrustedContextMakesTheApplicationObjectAndLaterOnesShareIt) {
  app.OnBrowserCreated(kBrowser, Identity("app", "proc"));
  GRef<JSCContext> first(jsc_context_new());
  GRef<JSCContext> listed(jsc_context_new());
  ASSERT_TRUE(Create(first.get(), kOwnUrl));
  AppObject* made = AppObjectInstance();
  ASSERT_NE(made, nullptr);
  // The first trusted context's browser becomes the application browser.
  EXPECT_EQ(made->applicationBrowserId(), kBrowser);
  EXPECT_EQ(TypeOf(first.get(), "dapp"), "object");
  EXPECT_EQ(slots, (std::vector<int>{0, 1}));  // "duvo", then "dapp"; nothing for "app"

  // A subframe in another browser, trusted through the listed origin, gets the same object and is
  // registered under its own browser as a non-main frame.
  ASSERT_TRUE(Create(listed.get(), "http://127.0.0.1:8123/remote.html", kOtherBrowser, false));
  EXPECT_EQ(AppObjectInstance(), made);
  EXPECT_EQ(TypeOf(listed.get(), "dapp"), "object");
  ASSERT_TRUE(FindScriptContext(listed.get()).has_value());
  EXPECT_EQ(FindScriptContext(listed.get())->browserId, kOtherBrowser);
  EXPECT_FALSE(FindScriptContext(listed.get())->mainFrame);
}

TEST_F(ProcessAppTest, WindowAndPageBrowsersGetTheirHostsInOrder) {
  Json::Value win(Json::objectValue);
  win["name"] = "main";
  win["browserId"] = kBrowser;
  win["title"] = "Main";
  // The window's record is put before its first context, so the host built for it takes its
  // options, here the title.
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, win));

  app.OnBrowserCreated(kBrowser, Identity("win", "main"));
  GRef<JSCContext> winContext(jsc_context_new());
  ASSERT_TRUE(Create(winContext.get(), kOwnUrl));
  // A window context gets slot 2 on top of the application's 0 and 1.
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));
  ASSERT_NE(installs.back().win, nullptr);
  EXPECT_EQ(installs.back().win, FindWin("main"));
  EXPECT_EQ(installs.back().win->options()["title"].asString(), "Main");

  // A page of a window this process does not hold yet: the window is made from its record
  // (here none), then the page.
  app.OnBrowserCreated(kBrowser, Identity("page", "side", "other"));
  GRef<JSCContext> pageContext(jsc_context_new());
  ASSERT_TRUE(Create(pageContext.get(), kOwnUrl));
  // A page gets slot 3 as well; its window, "other", is created first though it has no record.
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(installs.back().win, FindWin("other"));
  ASSERT_NE(installs.back().pageHost, nullptr);
  EXPECT_EQ(installs.back().pageHost, FindPage("side", "other"));
  EXPECT_EQ(installs.back().pageHost->winName(), "other");
  // Pages are looked up by page name together with window name.
  EXPECT_EQ(FindPage("side", "missing"), nullptr);
  EXPECT_TRUE(posted.empty());
}

TEST_F(ProcessAppTest, ATabOfAChromeStyleWindowGetsAWindowOfItsOwnOnce) {
  Json::Value win(Json::objectValue);
  win["name"] = "main";
  win["browserId"] = 3;
  win["runtimeStyle"] = kChromeRuntimeStyle;
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, win));

  // The record says browser 3 and Chrome style, but the context comes from browser 7. The host
  // becomes a copy named "main_7" whose registry copy carries browser 7, the original record is
  // left as it was, and one copy message goes to frame 1 of browser 7 with the new and old names.
  app.OnBrowserCreated(kBrowser, Identity("win", "main"));
  GRef<JSCContext> first(jsc_context_new());
  ASSERT_TRUE(Create(first.get(), kOwnUrl));
  ASSERT_NE(installs.back().win, nullptr);
  EXPECT_EQ(installs.back().win, FindWin("main_7"));
  EXPECT_EQ(FindWin("main"), nullptr);
  Json::Value copy = RegistryGet(kRegistryKindWin, "main_7");
  EXPECT_EQ(copy["browserId"].asInt(), kBrowser);
  EXPECT_EQ(RegistryGet(kRegistryKindWin, "main")["browserId"].asInt(), 3);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].browserId, kBrowser);
  EXPECT_EQ(posted[0].frameId, 1u);
  EXPECT_EQ(posted[0].message.name, kCopyDWinFromChrome);
  EXPECT_EQ(posted[0].message.ArgumentsText(), R"(["app",false,"main_7","main"])");
  // An empty mismatch means the posted message fits the application's request description.
  EXPECT_EQ(RequestMismatch(AppRequests(), posted[0].message), "");

  // The next document of the same browser finds its window and tells nobody.
  GRef<JSCContext> second(jsc_context_new());
  // The copy already exists, so no second message is posted.
  ASSERT_TRUE(Create(second.get(), kOwnUrl));
  EXPECT_EQ(installs.back().win, FindWin("main_7"));
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(ProcessAppTest, AnOrdinaryWindowOfAnotherBrowserKeepsItsName) {
  Json::Value win(Json::objectValue);
  win["name"] = "main";
  win["browserId"] = 3;
  win["runtimeStyle"] = 0;
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, win));
  // With runtime style 0 the window keeps its name even though its record belongs to browser 3,
  // and nothing is posted.
  app.OnBrowserCreated(kBrowser, Identity("win", "main"));
  GRef<JSCContext> context(jsc_context_new());
  ASSERT_TRUE(Create(context.get(), kOwnUrl));
  EXPECT_EQ(installs.back().win, FindWin("main"));
  EXPECT_TRUE(RegistryGet(kRegistryKindWin, "main_7").isNull());
  EXPECT_TRUE(posted.empty());
}

TEST_F(ProcessAppTest, AReleasedContextLosesItsObjectsAndTheOthersKeepTheirs) {
  app.OnBrowserCreated(kBrowser, Identity("app", "proc"));
  GRef<JSCContext> released(jsc_context_new());
  GRef<JSCContext> kept(jsc_context_new());
  ASSERT_TRUE(Create(released.get(), kOwnUrl));
  ASSERT_TRUE(Create(kept.get(), kOwnUrl, kBrowser, false));
  ASSERT_TRUE(ScriptObjectCache().Find(released.get(), kObjectKindApp, ProcessSettings().app_name));
  ASSERT_TRUE(ScriptObjectCache().Find(kept.get(), kObjectKindApp, ProcessSettings().app_name));

  // With both flags true, the release function of every slot from 0 to 4 runs, though this context
  // of type "app" was installed only into slots 0 and 1.
  app.OnContextReleased(released.get(), kBrowser, true, true);
  EXPECT_EQ(releasedSlots, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(FindScriptContext(released.get()).has_value());
  EXPECT_TRUE(FindScriptContext(kept.get()).has_value());
  // Only the released context's cached objects go; the other context of the same browser keeps its
  // objects and its "dapp".
  EXPECT_FALSE(ScriptObjectCache().Find(released.get(), kObjectKindApp, ProcessSettings().app_name));
  EXPECT_TRUE(ScriptObjectCache().Find(kept.get(), kObjectKindApp, ProcessSettings().app_name));
  EXPECT_EQ(TypeOf(kept.get(), "dapp"), "object");

  // A context that got nothing releases nothing.
  releasedSlots.clear();
  // With both flags false, no slot's release runs.
  app.OnContextReleased(released.get(), kBrowser, false, false);
  EXPECT_TRUE(releasedSlots.empty());
}

// Related views (a window's popups and pages) share one web process: each browser's contexts
// get that browser's identity, whichever browser was announced last.
// A view of the host's own (what prints a page's header and footer) shares an application
// page's web process: its documents get nothing, however trusted their address, and the call
// semaphore its page opened goes (nothing else would remove it before the application ends).
TEST_F(ProcessAppTest, AViewOfTheHostsOwnGetsNothingAndKeepsNoCallSemaphore) {
  // True while the call semaphore of this application id and browser can still be opened.
  auto semaphoreExists = [](int browserId) {
    return NamedSemaphore::Open(CallSemaphorePosixName(ProcessSettings().app_id, browserId),
                                NamedSemaphore::OpenMode::kOpenExisting) != nullptr;
  };
  for (int browserId : {kBrowser, kOtherBrowser}) {
    // Opening the shared state leaves a call semaphore for each browser; the checks below depend
    // on both being there.
    ASSERT_TRUE(OpenSharedState(browserId));
    app.OnBrowserCreated(browserId, std::nullopt);
  }
  // Only the host view's semaphore is removed.
  app.OnHostView(kBrowser);
  EXPECT_FALSE(semaphoreExists(kBrowser));
  EXPECT_TRUE(semaphoreExists(kOtherBrowser));

  GRef<JSCContext> context(jsc_context_new());
  // The application's own address is refused for this browser, because of the host view and not
  // the URL.
  EXPECT_FALSE(Create(context.get(), kOwnUrl, kBrowser));
  EXPECT_TRUE(slots.empty());
  EXPECT_EQ(AppObjectInstance(), nullptr);
  EXPECT_EQ(TypeOf(context.get(), "dapp"), "undefined");
  // The process's other browser is still an application page.
  GRef<JSCContext> other(jsc_context_new());
  EXPECT_TRUE(Create(other.get(), kOwnUrl, kOtherBrowser));
  EXPECT_EQ(TypeOf(other.get(), "dapp"), "object");
  // The remaining semaphore is removed so it does not outlive the test.
  RemoveCallSemaphore(kOtherBrowser);
}

TEST_F(ProcessAppTest, EachBrowsersContextsGetTheirOwnBrowsersIdentity) {
  app.OnBrowserCreated(kBrowser, Identity("win", "main"));
  app.OnBrowserCreated(kOtherBrowser, BrowserIdentity{kOtherBrowser, "page", "side", "main"});
  // Browser 9 is announced without an identity.
  app.OnBrowserCreated(9, std::nullopt);

  GRef<JSCContext> winContext(jsc_context_new());
  ASSERT_TRUE(Create(winContext.get(), kOwnUrl, kBrowser));
  const ContextSetup& win = installs.back();
  EXPECT_EQ(win.type, "win");
  EXPECT_EQ(win.name, "main");
  EXPECT_EQ(win.pageHost, nullptr);
  // A window context has no page host.
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));

  GRef<JSCContext> pageContext(jsc_context_new());
  ASSERT_TRUE(Create(pageContext.get(), kOwnUrl, kOtherBrowser));
  EXPECT_EQ(installs.back().type, "page");
  EXPECT_EQ(installs.back().name, "side");
  EXPECT_EQ(installs.back().pname, "main");
  EXPECT_EQ(installs.back().pageHost, FindPage("side", "main"));
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3}));

  // The window's next document is still the window's, though the page came last.
  GRef<JSCContext> again(jsc_context_new());
  // Identity is looked up by the context's browser, not taken from the browser announced last.
  ASSERT_TRUE(Create(again.get(), kOwnUrl, kBrowser));
  EXPECT_EQ(installs.back().type, "win");
  EXPECT_EQ(installs.back().win, FindWin("main"));

  // A browser without a record, and one never announced, get the application's objects only.
  for (int browserId : {9, 10}) {
    GRef<JSCContext> plain(jsc_context_new());
    // Browser 10 was never announced; like 9, it gets an empty type and slots 0 and 1 only.
    ASSERT_TRUE(Create(plain.get(), kOwnUrl, browserId));
    EXPECT_EQ(installs.back().type, "") << browserId;
    EXPECT_EQ(slots, (std::vector<int>{0, 1})) << browserId;
  }
  EXPECT_EQ(app.Identity(kOtherBrowser)->name, "side");
  // Removing one browser drops only its identity.
  app.OnBrowserGone(kOtherBrowser);
  EXPECT_FALSE(app.Identity(kOtherBrowser).has_value());
  EXPECT_EQ(app.Identity(kBrowser)->type, "win");
}

TEST(ObjectLookupsTest, NothingIsFoundWithoutAnApplicationObject) {
  // With no application object, every lookup gives null, for windows, pages and trays alike.
  ReplaceAppObject(nullptr);
  EXPECT_EQ(FindWin("main"), nullptr);
  EXPECT_EQ(FindPage("p", "main"), nullptr);
  EXPECT_EQ(FindTray("t"), nullptr);
}

}  // namespace
}  // namespace duvo3
