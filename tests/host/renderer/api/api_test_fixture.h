// Script contexts for the host objects' tests: standalone JavaScriptCore contexts (no WebKit,
// no display) announced as contexts of made-up browsers, an application id of each test's own
// so tests never share a store, and a transport that records what the calls send.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/app_registry.h"
#include "host/common/call_semaphore.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "host/common/app_settings.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_test_context.h"

namespace duvo3::testing {

inline constexpr int kAppBrowser = 7;
inline constexpr int kOtherBrowser = 8;

// One context as a page of a browser sees it. Pages of one web process share its virtual
// machine: pass the machine of a page made before to put a page in the same process.
class TestPage {
 public:
  explicit TestPage(int browserId, JSCVirtualMachine* machine = nullptr)
      : context_(machine ? jsc_context_new_with_virtual_machine(machine) : jsc_context_new()) {
    RegisterScriptContext(context_.get(), ScriptContextInfo{browserId, 0, true});
  }
  ~TestPage() {
    ScriptObjectCache().EraseContext(context_.get());
    ScriptListeners().EraseContext(context_.get());
    UnregisterScriptContext(context_.get());
  }

  JSCContext* context() const { return context_.get(); }
  JSCVirtualMachine* machine() const { return jsc_context_get_virtual_machine(context_.get()); }

  // Evaluates `source`; a script exception fails the test.
  GRef<JSCValue> Eval(const std::string& source) { return EvalInContext(context(), source); }

  // The value of `source` as a string (String(...)).
  std::string Text(const std::string& source) { return TextInContext(context(), source); }

  // The message of the exception that `source` throws; "" when it throws none.
  std::string Thrown(const std::string& source) { return ThrownInContext(context(), source); }

 private:
  GRef<JSCContext> context_;
};

// A browser process that records every message in `sent` and releases each waiting call at
// once, as the router would, after filing {"data": answer(message)} where the caller looks
// when that answer is not null.
inline std::shared_ptr<PeerTransport> AnsweringTransport(
    std::vector<PeerDelivery>& sent, std::function<Json::Value(const ObjectMessage&)> answer) {
  return std::make_shared<DirectTransport>([&sent, answer](const PeerDelivery& delivery) {
    sent.push_back(delivery);
    const ObjectMessage& message = delivery.message;
    const std::optional<ObjectAddress> address = message.Address();
    if (!message.Waits() || !address) return;
    const Json::Value data = answer(message);
    FileCallAnswer(delivery.browserId, message.sequence, ReplyBaseKey(*address, message.name), data);
    ReleaseCallSemaphore(delivery.browserId, message.sequence);
  });
}

// A call and the text it throws.
struct ThrownCase {
  const char* call;
  const char* thrown;
};

inline void ExpectThrown(TestPage& page, const std::vector<ThrownCase>& cases) {
  for (const ThrownCase& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(page.Thrown(c.call), c.thrown);
  }
}

// The application as the host's start-up records it.
inline Json::Value SampleAppRecord() {
  Json::Value record(Json::objectValue);
  record["name"] = "sample";
  record["type"] = 0;
  record["version"] = "1.2.3";
  record["description"] = "A sample";
  record["manifest_version"] = 2;
  record["path"] = "/apps/sample/";
  record["id"] = "sample-id";
  record["url"] = "index.html";
  record["isDevMode"] = true;
  record["isDetectIeFileDownload"] = false;
  record["proxy_server"] = "";
  record["cache_path"] = "/tmp/cache";
  record["defaultDownloadPath"] = "/tmp/downloads";
  record["showDownloadDlg"] = false;
  record["silentDownload"] = true;
  record["browserId"] = kAppBrowser;
  return record;
}

// A render process of the application with dapp on one page of the application browser.
class DappTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "sample";
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { sent.push_back(delivery); }));
    app = std::make_shared<AppObject>(kAppBrowser);
    ReplaceAppObject(app);
    page = std::make_unique<TestPage>(kAppBrowser);
  }

  void TearDown() override {
    other.reset();
    page.reset();
    ReplaceAppObject(nullptr);
    app.reset();
    ScriptObjectCache().Clear();
    ScriptListeners().Clear();
    SetPeerTransport(nullptr);
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // Puts the application record into the registry and dapp on the page.
  void StartApp() {
    ASSERT_TRUE(RegistryPut(kRegistryKindApp, SampleAppRecord()));
    SetScriptGlobal(page->context(), kAppGlobalName, *app);
  }

  // A second page, of another browser, in the same process.
  TestPage& OtherPage() {
    other = std::make_unique<TestPage>(kOtherBrowser);
    SetScriptGlobal(other->context(), kAppGlobalName, *app);
    return *other;
  }

  std::vector<std::string> SentNames() const {
    std::vector<std::string> names;
    for (const PeerDelivery& delivery : sent) names.push_back(delivery.message.name);
    return names;
  }

  std::shared_ptr<AppObject> app;
  std::unique_ptr<TestPage> page;
  std::unique_ptr<TestPage> other;
  std::vector<PeerDelivery> sent;
};

}  // namespace duvo3::testing
