// dapp as a script object: its properties read from the application record, its members in
// their documented order, one object per context.
#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "host/renderer/api/app_texts.h"
#include "platform/shm/private_lock_folder.h"

namespace duvo3::testing {
namespace {

const auto* const kLockFolder = ::testing::AddGlobalTestEnvironment(new PrivateLockFolder);

constexpr const char* kPropertyNames =
    "name,type,version,description,manifest_version,path,id,url,isDevMode,isDetectIeFileDownload,"
    "proxy_server,cache_path,defaultDownloadPath,showDownloadDlg,silentDownload";

constexpr const char* kMethodNames =
    "createChromeWin,createWin,getWin,getAllWin,removeWin,createTray,getTray,getAllTray,removeTray,"
    "createDB,getDB,getAllDB,removeDB,createReg,getReg,getAllReg,removeReg,createTextFile,"
    "getTextFile,getAllTextFile,removeTextFile,createXls,getXls,getAllXls,removeXls,putObj,"
    "removeObj,getObj,putStr,getStr,removeStr,addListener,removeListener,showDevTools,"
    "closeDevTools,addCrossOriginWhitelist,removeCrossOriginWhitelist,clearCrossOriginWhitelist,"
    "close,createDownloadTask,getDownloadTask,getAllDownloadTask,removeDownloadTask,"
    "createUploadTask,getUploadTask,getAllUploadTask,removeUploadTask,sendKeyEvent,setProxy,"
    "releaseMemory,getCookie,getIECookie,setIECookie,setDetectIeFileDownload,sendAppMessage,"
    "mouseMove,mouseEvent,reloadManifest,executeJavaScript,setHeaderMap,clearHeaderMap,removeCookie";

using DappPropertiesTest = DappTest;

TEST_F(DappPropertiesTest, EachPropertyReadsItsMemberOfTheApplicationRecord) {
  StartApp();
  struct Case {
    const char* property;
    const char* value;
    const char* type;
  } cases[] = {
      {"name", "sample", "string"},
      {"type", "0", "number"},
      {"version", "1.2.3", "string"},
      {"description", "A sample", "string"},
      {"manifest_version", "2", "number"},
      {"path", "/apps/sample/", "string"},
      {"id", "sample-id", "string"},
      {"url", "index.html", "string"},
      {"isDevMode", "true", "boolean"},
      {"isDetectIeFileDownload", "false", "boolean"},
      {"proxy_server", "", "string"},
      {"cache_path", "/tmp/cache", "string"},
      {"defaultDownloadPath", "/tmp/downloads", "string"},
      {"showDownloadDlg", "false", "boolean"},
      {"silentDownload", "true", "boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(page->Text(std::string("dapp.") + c.property), c.value);
    EXPECT_EQ(page->Text(std::string("typeof dapp.") + c.property), c.type);
  }
}

TEST_F(DappPropertiesTest, AssignmentIsIgnoredAndChangesOfTheRecordShowAtOnce) {
  StartApp();
  EXPECT_EQ(page->Thrown("'use strict'; dapp.name = 'other'; dapp.type = 5;"), "");
  EXPECT_EQ(page->Text("dapp.name"), "sample");
  EXPECT_EQ(page->Text("dapp.type"), "0");

  // The record rewritten elsewhere (a reloaded manifest, another member type) shows without
  // rebuilding dapp; a member that is null reads as null. (A put of the record merges its
  // members into the document, so another instance's values stay.)
  Json::Value record = SampleAppRecord();
  record["version"] = "2.0";
  record["isDetectIeFileDownload"] = "yes";
  record["description"] = Json::Value();
  ASSERT_TRUE(RegistryPut(kRegistryKindApp, record));
  EXPECT_EQ(page->Text("dapp.version"), "2.0");
  EXPECT_EQ(page->Text("typeof dapp.isDetectIeFileDownload"), "string");
  EXPECT_EQ(page->Text("dapp.description === null"), "true");
}

TEST_F(DappPropertiesTest, PropertyReadWithoutSharedStateFails) {
  // No application record was ever stored: the store does not exist.
  SetScriptGlobal(page->context(), kAppGlobalName, *app);
  EXPECT_EQ(page->Thrown("dapp.name"), kAppNotExists);
  // Methods that do not read the record still work.
  EXPECT_EQ(page->Text("dapp.getAllDB()"), "[]");
}

TEST_F(DappPropertiesTest, EnumerationListsTheFifteenPropertiesThenTheSixtyTwoMethods) {
  StartApp();
  EXPECT_EQ(page->Text("Object.keys(dapp).length"), "77");
  EXPECT_EQ(page->Text("Object.keys(dapp).slice(0, 15).join()"), kPropertyNames);
  EXPECT_EQ(page->Text("Object.keys(dapp).slice(15).join()"), kMethodNames);
  EXPECT_EQ(page->Text("Object.keys(dapp).slice(15).every(function (k) {"
                       " return typeof dapp[k] === 'function' && dapp[k].name === k; })"),
            "true");
  // The global itself is a plain property.
  EXPECT_EQ(page->Text("(function () { var d = Object.getOwnPropertyDescriptor(this, 'dapp');"
                       " return [d.writable, d.enumerable, d.configurable].join(); })()"),
            "true,true,true");
}

TEST_F(DappPropertiesTest, EachContextGetsItsOwnObjectAndANewOneWhenMadeAgain) {
  StartApp();
  GRef<JSCValue> first = app->MakeJsObject(page->context());
  EXPECT_EQ(app->MakeJsObject(page->context()).get(), first.get());
  EXPECT_EQ(page->Text("dapp === this.dapp"), "true");

  // A new document in the same context slot gets a new object.
  jsc_context_set_value(page->context(), "before", first.get());
  SetScriptGlobal(page->context(), kAppGlobalName, *app);
  EXPECT_EQ(page->Text("dapp === before"), "false");

  // Two frames: two objects, both reading the same record.
  TestPage& frame = OtherPage();
  EXPECT_NE(app->MakeJsObject(frame.context()).get(), app->MakeJsObject(page->context()).get());
  EXPECT_EQ(frame.Text("dapp.version"), page->Text("dapp.version"));
}

TEST_F(DappPropertiesTest, ObjectOfAGoneApplicationFails) {
  StartApp();
  ReplaceAppObject(nullptr);
  app.reset();
  EXPECT_EQ(page->Thrown("dapp.getAllDB()"), kAppGone);
  EXPECT_EQ(page->Thrown("dapp.name"), kAppNotExists);
}

}  // namespace
}  // namespace duvo3::testing
