#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shm/shared_records.h"

#include "host/common/app_registry.h"
#include "host/common/app_settings.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_objects.h"
#include "lib/base/text.h"
#include "shared_state_fixture.h"

namespace duvo3 {
namespace {

Json::Value Parse(const std::string& text) {
  return text.empty() ? Json::Value() : ParseJsonText(text);
}

std::string DocumentText() { return JsonToText(RegistryGet("app", "")); }

struct RegistryCase {
  const char* what;
  const char* before;     // the document first stored as kind "app" ("" = never written)
  const char* operation;  // "get", "put", "remove", "merge" or "amend" (merge into an existing record)
  const char* kind;
  const char* nameOrValue;  // a name for get/remove, the record's JSON text for put and merges
  const char* winName;
  const char* result;  // get: the record's text ("" = null); the others: "true" or "false"
  const char* after;   // the document afterwards
};

const RegistryCase kRegistryCases[] = {
    {"window without a record", R"({"winMap":{"a":{"name":"a"}}})", "get", "win", "b", "", "",
     R"({"winMap":{"a":{"name":"a"}}})"},
    {"kind outside the table", R"({"winMap":{"a":{"name":"a"}}})", "get", "widget", "a", "", "",
     R"({"winMap":{"a":{"name":"a"}}})"},
    {"page through its window", R"({"winMap":{"w":{"pageMap":{"p":{"name":"p","x":1}}}}})",
     "get", "page", "p", "w", R"({"name":"p","x":1})",
     R"({"winMap":{"w":{"pageMap":{"p":{"name":"p","x":1}}}}})"},
    {"app on an empty document", "", "get", "app", "", "", "", ""},
    {"page put without its window", R"({"name":"app"})", "put", "page", R"({"name":"p"})", "W",
     "true", R"({"name":"app","winMap":{"W":{"pageMap":{"p":{"name":"p"}}}}})"},
    {"iepage put", "", "put", "iepage", R"({"name":"i"})", "W", "true",
     R"({"winMap":{"W":{"iePageMap":{"i":{"name":"i"}}}}})"},
    {"window put replaces, no merge", R"({"winMap":{"a":{"name":"a","old":1}}})", "put", "win",
     R"({"name":"a","new":2})", "", "true", R"({"winMap":{"a":{"name":"a","new":2}}})"},
    {"tray", "", "put", "tray", R"({"name":"t","iconIndex":0})", "", "true",
     R"({"trayMap":{"t":{"iconIndex":0,"name":"t"}}})"},
    {"db", "", "put", "db", R"({"name":"d"})", "", "true", R"({"dbMap":{"d":{"name":"d"}}})"},
    {"dt", "", "put", "dt", R"({"name":"d"})", "", "true", R"({"dtMap":{"d":{"name":"d"}}})"},
    {"ut", "", "put", "ut", R"({"name":"u"})", "", "true", R"({"utMap":{"u":{"name":"u"}}})"},
    {"textfile", "", "put", "textfile", R"({"name":"f"})", "", "true",
     R"({"textfileMap":{"f":{"name":"f"}}})"},
    {"reg", "", "put", "reg", R"({"name":"r"})", "", "true", R"({"regMap":{"r":{"name":"r"}}})"},
    {"xls", "", "put", "xls", R"({"name":"x"})", "", "true", R"({"xlsMap":{"x":{"name":"x"}}})"},
    {"customObj stores its data", "", "put", "customObj", R"({"name":"X","data":5})", "", "true",
     R"({"customObjMap":{"X":5}})"},
    {"customObj read back", R"({"customObjMap":{"X":5}})", "get", "customObj", "X", "", "5",
     R"({"customObjMap":{"X":5}})"},
    {"error message", R"({"name":"app"})", "put", "error", R"({"errorMessage":"bad"})", "",
     "true", R"({"errorMessage":"bad","name":"app"})"},
    {"put of a kind outside the table", R"({"name":"app"})", "put", "widget", R"({"name":"w"})",
     "", "true", R"({"name":"app"})"},
    // A second instance's record must not wipe the values and records of the first.
    {"app put merges its members", R"({"name":"old","winMap":{"w":{}},"customObjMap":{"K":1}})",
     "put", "app", R"({"name":"new","browserId":8})", "", "true",
     R"({"browserId":8,"customObjMap":{"K":1},"name":"new","winMap":{"w":{}}})"},
    {"removal from a missing map", R"({"name":"app"})", "remove", "tray", "t", "", "true",
     R"({"name":"app","trayMap":null})"},
    {"page removal from a missing window", "", "remove", "page", "p", "W", "true",
     R"({"winMap":{"W":{"pageMap":null}}})"},
    {"window removal", R"({"winMap":{"a":{"name":"a"},"b":{"name":"b"}}})", "remove", "win", "a",
     "", "true", R"({"winMap":{"b":{"name":"b"}}})"},
    {"customObj removal", R"({"customObjMap":{"X":5}})", "remove", "customObj", "X", "", "true",
     R"({"customObjMap":{}})"},
    {"removal with a kind outside the table", R"({"name":"app"})", "remove", "widget", "a", "",
     "true", R"({"name":"app"})"},
    {"record put into a document that is a text", "plain", "put", "win", R"({"name":"a"})", "",
     "false", "plain"},
    // A merge sets the members it carries; what the record held besides stays.
    {"window merge keeps the page maps",
     R"({"winMap":{"a":{"name":"a","old":1,"pageMap":{"p":{"name":"p"}},"iePageMap":{"i":{"name":"i"}}}}})",
     "merge", "win", R"({"name":"a","old":2,"browserId":5})", "", "true",
     R"({"winMap":{"a":{"browserId":5,"iePageMap":{"i":{"name":"i"}},"name":"a","old":2,"pageMap":{"p":{"name":"p"}}}}})"},
    {"window merge makes a missing record", R"({"name":"app"})", "merge", "win",
     R"({"name":"a","x":1})", "", "true", R"({"name":"app","winMap":{"a":{"name":"a","x":1}}})"},
    {"window amend leaves a missing record missing", R"({"name":"app"})", "amend", "win",
     R"({"name":"a","x":1})", "", "true", R"({"name":"app"})"},
    {"page merge through its window", R"({"winMap":{"W":{"pageMap":{"p":{"name":"p","url":"u"}}}}})",
     "merge", "page", R"({"name":"p","browserId":3})", "W", "true",
     R"({"winMap":{"W":{"pageMap":{"p":{"browserId":3,"name":"p","url":"u"}}}}})"},
    {"iepage amend", R"({"winMap":{"W":{"iePageMap":{"i":{"name":"i","top":1}}}}})", "amend",
     "iepage", R"({"name":"i","top":2})", "W", "true",
     R"({"winMap":{"W":{"iePageMap":{"i":{"name":"i","top":2}}}}})"},
    {"a record that is no object is replaced", R"({"winMap":{"a":5}})", "merge", "win",
     R"({"name":"a","x":1})", "", "true", R"({"winMap":{"a":{"name":"a","x":1}}})"},
    {"app amend sets only its members", R"({"name":"app","winMap":{"w":{"name":"w"}}})", "amend",
     "app", R"({"url":"u"})", "", "true", R"({"name":"app","url":"u","winMap":{"w":{"name":"w"}}})"},
    {"customObj merge stores its data", R"({"customObjMap":{"X":{"a":1}}})", "merge", "customObj",
     R"({"name":"X","data":{"b":2}})", "", "true", R"({"customObjMap":{"X":{"b":2}}})"},
};

TEST_F(SharedStateTest, RegistryKindsAndEdgeCases) {
  const std::string testId = ProcessSettings().app_id;
  int index = 0;
  for (const RegistryCase& c : kRegistryCases) {
    SCOPED_TRACE(c.what);
    // A store of its own for each case: an "app" put merges, it cannot reset the document.
    CloseAppRegistry();
    CloseReplyStore();
    ProcessSettings().app_id = testId + "-" + std::to_string(++index);
    ASSERT_TRUE(RegistryPut("app", Parse(c.before)));
    std::string result;
    const std::string operation = c.operation;
    if (operation == "get") {
      result = JsonToText(RegistryGet(c.kind, c.nameOrValue, c.winName));
    } else if (operation == "put") {
      result = RegistryPut(c.kind, Parse(c.nameOrValue), c.winName) ? "true" : "false";
    } else if (operation == "merge" || operation == "amend") {
      const MergeInto into = operation == "merge" ? MergeInto::kAnyRecord : MergeInto::kExistingRecord;
      result = RegistryMerge(c.kind, Parse(c.nameOrValue), c.winName, into) ? "true" : "false";
    } else {
      result = RegistryRemove(c.kind, c.nameOrValue, c.winName) ? "true" : "false";
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(DocumentText(), JsonToText(Parse(c.after)));
  }
}

TEST_F(SharedStateTest, MissingStoreReadsAsNothingUntilAPutMakesIt) {
  EXPECT_TRUE(RegistryGet("app", "").isNull());
  EXPECT_FALSE(RegistryRemove("win", "a"));
  EXPECT_TRUE(ReplyStoreTake("key").isNull());
  EXPECT_TRUE(RegistryPut("win", Parse(R"({"name":"a"})")));
  EXPECT_EQ(RegistryGet("win", "a")["name"].asString(), "a");
  EXPECT_TRUE(RegistryRemove("win", "missing"));
}

// The application's properties are read a member at a time, as often as a page reads them:
// such a read gives what the whole record has under those names, and nothing else.
TEST_F(SharedStateTest, AppMembersAreReadWithoutTheRestOfTheDocument) {
  EXPECT_TRUE(RegistryGetAppMembers({"name"}).isNull());
  ASSERT_TRUE(RegistryPut("app", Parse(R"({"name":"n","isDevMode":true})")));
  ASSERT_TRUE(RegistryPut("win", Parse(R"({"name":"w","browserId":3})")));
  const struct {
    std::vector<std::string> members;
    const char* record;
  } cases[] = {
      {{}, "{}"},
      {{"name", "absent"}, R"({"name":"n"})"},
      {{"isDevMode", "name"}, R"({"isDevMode":true,"name":"n"})"},
      {{"winMap"}, R"({"winMap":{"w":{"browserId":3,"name":"w"}}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonToText(RegistryGetAppMembers(c.members)), JsonToText(Parse(c.record)));
  }
  // A member changed after it was read is read anew.
  ASSERT_TRUE(RegistryPut("app", Parse(R"({"name":"m"})")));
  EXPECT_EQ(RegistryGetAppMembers({"name"})["name"].asString(), "m");
  EXPECT_TRUE(RegistryGetAppMembers({"isDevMode"})["isDevMode"].asBool());
}

TEST_F(SharedStateTest, ReplyStorePutAndTake) {
  Json::Value first, second, nullData, noData;
  first["data"] = "one";
  second["data"] = Parse(R"({"n":2})");
  nullData["data"] = Json::Value();
  noData["other"] = 1;

  EXPECT_FALSE(ReplyStorePut("k", Json::Value()));
  EXPECT_FALSE(ReplyStorePut("k", nullData));
  EXPECT_FALSE(ReplyStorePut("k", noData));
  EXPECT_TRUE(ReplyStoreTake("k").isNull());

  EXPECT_TRUE(ReplyStorePut("k", first));
  EXPECT_TRUE(ReplyStorePut("k", second));
  EXPECT_EQ(JsonToText(ReplyStoreTake("k")), R"({"n":2})");
  EXPECT_TRUE(ReplyStoreTake("k").isNull());
}

TEST_F(SharedStateTest, OversizeChangeIsRefusedAndTheDocumentStays) {
  // {"s":"..."} is 8 characters around the value; with its NUL it must fit 1048576 bytes.
  const std::size_t fits = 1048576 - 1 - 8;
  Json::Value exact;
  exact["s"] = std::string(fits, 'x');
  ASSERT_TRUE(RegistryPut("app", exact));
  EXPECT_EQ(RegistryGet("app", "")["s"].asString().size(), fits);

  // The record's members replace their namesakes: the document shrinks again.
  ASSERT_TRUE(RegistryPut("app", Parse(R"({"s":"","winMap":{"a":{"name":"a"}}})")));
  const std::string before = DocumentText();
  Json::Value big;
  big["name"] = "b";
  big["blob"] = std::string(1048576, 'y');
  EXPECT_FALSE(RegistryPut("win", big));
  EXPECT_EQ(DocumentText(), before);
  Json::Value oneTooMany;
  oneTooMany["s"] = std::string(fits + 1, 'x');
  EXPECT_FALSE(RegistryPut("app", oneTooMany));
  EXPECT_EQ(DocumentText(), before);

  Json::Value reply;
  reply["data"] = std::string(1048576, 'z');
  EXPECT_FALSE(ReplyStorePut("big", reply));
  EXPECT_TRUE(ReplyStoreTake("big").isNull());
}

// `depth` objects, each the member "next" of the one around it.
Json::Value Nested(int depth) {
  Json::Value value(Json::objectValue);
  for (int i = 1; i < depth; ++i) {
    Json::Value outer(Json::objectValue);
    outer["next"] = std::move(value);
    value = std::move(outer);
  }
  return value;
}

Json::Value InfinityBeside(const char* text) {
  Json::Value value = Parse(text);
  value["b"] = -std::numeric_limits<double>::infinity();
  return value;
}

int NestedDepth(const Json::Value& value) {
  int depth = 0;
  for (const Json::Value* at = &value; at->isObject(); at = &(*at)["next"]) ++depth;
  return depth;
}

TEST_F(SharedStateTest, DocumentTheReaderCannotTakeBackIsNeverWritten) {
  // The document nests a shared value two levels down: {"customObjMap":{"X":...}}.
  const int deepestValue = 1000 - 2;
  const struct {
    const char* what;
    Json::Value data;
    bool written;
  } cases[] = {
      {"infinity", Json::Value(std::numeric_limits<double>::infinity()), false},
      {"minus infinity in an object", InfinityBeside(R"({"a":1})"), false},
      {"nesting one past the reader's limit", Nested(deepestValue + 1), false},
      {"the deepest nesting the reader takes", Nested(deepestValue), true},
      {"NaN, which is written as null", Json::Value(std::nan("")), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RegistryPut("app", Parse(R"({"name":"app","zzz":"sentinel"})")));
    Json::Value record(Json::objectValue);
    record["name"] = "X";
    record["data"] = c.data;
    const std::string before = DocumentText();
    EXPECT_EQ(RegistryPut(kRegistryKindCustomObj, record), c.written);
    if (!c.written) {
      EXPECT_EQ(DocumentText(), before);
    }
    // Every member survives, those sorted after the value too, and a later write keeps them.
    EXPECT_TRUE(RegistryPut(kRegistryKindCustomObj, Parse(R"({"name":"Y","data":1})")));
    const Json::Value document = RegistryGet("app", "");
    EXPECT_EQ(document["name"].asString(), "app");
    EXPECT_EQ(document["zzz"].asString(), "sentinel");
    EXPECT_EQ(document["customObjMap"]["Y"].asInt(), 1);
    EXPECT_EQ(document["customObjMap"].isMember("X"), c.written);
  }

  ASSERT_TRUE(RegistryPut(kRegistryKindCustomObj, [&] {
    Json::Value record(Json::objectValue);
    record["name"] = "D";
    record["data"] = Nested(deepestValue);
    return record;
  }()));
  EXPECT_EQ(NestedDepth(RegistryGet(kRegistryKindCustomObj, "D")), deepestValue);

  Json::Value reply(Json::objectValue);
  reply["n"] = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ReplyStorePut("k", reply));
  EXPECT_TRUE(ReplyStoreTake("k").isNull());
}

TEST_F(SharedStateTest, NestingIsLimitedWhereTheValueSitsInTheWholeDocument) {
  // The reader takes 1000 levels in the whole document: a member of the application record
  // starts one level down, a record of a map two.
  const struct {
    const char* kind;
    int depth;
    bool written;
  } cases[] = {
      {"app", 999, true}, {"app", 1000, false}, {"win", 998, true}, {"win", 999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.depth));
    ASSERT_TRUE(RegistryPut("app", Parse(R"({"name":"app","deep":1,"winMap":{}})")));
    Json::Value value = Nested(c.depth);
    if (std::string(c.kind) == "app") {
      Json::Value members(Json::objectValue);
      members["deep"] = value;
      value = members;
    } else {
      value["name"] = "w";
    }
    const std::string before = DocumentText();
    EXPECT_EQ(RegistryPut(c.kind, value), c.written);
    if (c.written) {
      const Json::Value document = RegistryGet("app", "");
      EXPECT_EQ(NestedDepth(std::string(c.kind) == "app" ? document["deep"] : document["winMap"]["w"]),
                c.depth);
    } else {
      EXPECT_EQ(DocumentText(), before);
    }
  }
}

// Each case puts a record padded so that the whole document's text and its NUL fill the
// store exactly, after a put one byte longer was refused.
TEST_F(SharedStateTest, CapacityIsTheWholeDocumentsTextWhateverRecordGrows) {
  const struct {
    const char* what;
    const char* kind;
    const char* record;  // "PAD" is replaced by the padding text
    const char* winName;
  } cases[] = {
      {"first tray, which makes its map", "tray", R"({"name":"t","pad":"PAD"})", ""},
      {"another window", "win", R"({"name":"w2","pad":"PAD"})", ""},
      {"a window replaced", "win", R"({"name":"w1","pad":"PAD"})", ""},
      {"a page inside its window", "page", R"({"name":"p","pad":"PAD"})", "w1"},
      {"a shared value whose name is written escaped", "customObj",
       "{\"name\":\"Q\\\"\\\\\\u0001\u00e9\",\"data\":\"PAD\"}", ""},
      {"a member of the application record", "app", R"({"note":"PAD"})", ""},
      {"the error message", "error", R"({"errorMessage":"PAD"})", ""},
  };
  const std::string testId = ProcessSettings().app_id;
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CloseAppRegistry();
    CloseReplyStore();
    ProcessSettings().app_id = testId + "-" + std::to_string(++index);
    // Written whole, then record by record.
    ASSERT_TRUE(RegistryPut("app", Parse(R"({"name":"app","winMap":{"w1":{"name":"w1"}},"customObjMap":{"A":1,"B":"b"}})")));
    ASSERT_TRUE(RegistryPut("customObj", Parse(R"({"name":"C","data":[1,2]})")));
    ASSERT_TRUE(RegistryPut("win", Parse(R"({"name":"w3","x":{"y":null}})")));
    ASSERT_TRUE(RegistryRemove("customObj", "B"));
    const std::string before = DocumentText();

    // The text the document would have after the put, worked out on a private copy.
    auto textAfter = [&](std::size_t padding) {
      std::string record = c.record;
      record.replace(record.find("PAD"), 3, std::string(padding, 'x'));
      const Json::Value value = Parse(record);
      Json::Value document = Parse(before);
      AppRegistry::Store(document, c.kind, value, c.winName);
      return std::make_pair(value, JsonToText(document));
    };
    const std::size_t fits = 1048575 - textAfter(0).second.size();
    const auto [tooLong, tooLongText] = textAfter(fits + 1);
    ASSERT_EQ(tooLongText.size(), 1048576u);
    EXPECT_FALSE(RegistryPut(c.kind, tooLong, c.winName));
    EXPECT_EQ(DocumentText(), before);

    const auto [exact, exactText] = textAfter(fits);
    EXPECT_TRUE(RegistryPut(c.kind, exact, c.winName));
    EXPECT_EQ(DocumentText(), exactText);
    // Full to the byte: any growth is refused and shrinking is not.
    EXPECT_FALSE(RegistryPut("customObj", Parse(R"({"name":"A","data":10})")));
    EXPECT_TRUE(RegistryRemove("customObj", "C"));
    EXPECT_EQ(DocumentText().size(), 1048575u - std::string(R"(,"C":[1,2])").size());
  }
}

TEST_F(SharedStateTest, CallSemaphoreNamesAndCount) {
  const std::string appId = ProcessSettings().app_id;
  ProcessSettings().app_id = "A";
  EXPECT_EQ(CallSemaphoreName(12), "Semaphore_A12");
  EXPECT_NE(CallSemaphorePosixName("A", 12), CallSemaphorePosixName("B", 12));
  EXPECT_NE(CallSemaphorePosixName("A", 1), CallSemaphorePosixName("A", 12));
  ProcessSettings().app_id = appId;

  OpenSharedState(12);
  auto observer = NamedSemaphore::Open(CallSemaphorePosixName(appId, 12),
                                       NamedSemaphore::OpenMode::kOpenExisting);
  ASSERT_TRUE(observer);
  EXPECT_EQ(observer->Value(), 0);
  ReleaseCallSemaphore(12);
  ReleaseCallSemaphore(12);
  EXPECT_EQ(observer->Value(), 1);
  EXPECT_EQ(WaitCallSemaphore(12, std::chrono::milliseconds(0)),
            NamedSemaphore::WaitResult::kSignalled);
  EXPECT_EQ(WaitCallSemaphore(12, std::chrono::milliseconds(0)),
            NamedSemaphore::WaitResult::kTimedOut);
  // A release for a browser whose semaphore nobody made does nothing and makes nothing.
  ReleaseCallSemaphore(99);
  EXPECT_FALSE(NamedSemaphore::Open(CallSemaphorePosixName(appId, 99),
                                    NamedSemaphore::OpenMode::kOpenExisting));
}

// Two instances of one application count their browser ids from the same start: the waiting
// calls of browser 8 of one must never meet those of browser 8 of the other.
TEST_F(SharedStateTest, InstancesOfOneApplicationKeepTheirCallsApart) {
  const std::string kept = HostInstanceId();
  HostInstanceId() = "100";
  const std::string firstSemaphore = CallSemaphorePosixName(ProcessSettings().app_id, 8);
  const std::string firstSlot = CallSlotPosixName(ProcessSettings().app_id, 8);
  ExpectCallAnswer(8, 1);
  ASSERT_TRUE(FileCallAnswer(8, 1, "appGetCookie", Json::Value("a=1")));
  // A process belongs to one instance: the other instance's process has handles of its own.
  CloseCallSemaphore(8);

  HostInstanceId() = "200";
  EXPECT_NE(CallSemaphorePosixName(ProcessSettings().app_id, 8), firstSemaphore);
  EXPECT_NE(CallSlotPosixName(ProcessSettings().app_id, 8), firstSlot);
  // The second instance's browser 8 awaits nothing: the first one's answer is not its own.
  EXPECT_TRUE(FiledCallAnswer(8, 1).isNull());
  EXPECT_FALSE(FileCallAnswer(8, 1, "appGetCookie", Json::Value("b=2")));
  RemoveCallSemaphore(8);

  HostInstanceId() = "100";
  EXPECT_EQ(FiledCallAnswer(8, 1).asString(), "a=1");
  RemoveCallSemaphore(8);
  HostInstanceId() = kept;
}

TEST_F(SharedStateTest, LastCloseRemovesTheObjects) {
  OpenSharedState(3);
  ASSERT_TRUE(RegistryPut("win", Parse(R"({"name":"a"})")));
  EXPECT_TRUE(AnyObjectLeft(ProcessSettings().app_id));
  CloseAppRegistry();
  EXPECT_TRUE(AnyObjectLeft(ProcessSettings().app_id));  // the reply store is still in use
  CloseReplyStore();
  EXPECT_FALSE(AnyObjectLeft(ProcessSettings().app_id));
  // A later operation starts a fresh store.
  EXPECT_TRUE(RegistryGet("win", "a").isNull());
}

int g_commits = 0;
void CountCommit(SharedRecords::CommitStep step) {
  if (step == SharedRecords::CommitStep::kCounted) ++g_commits;
}

// A flood of property writes merged a member into a large record (a window's, with its pages
// and style sheet) once for each write, the whole record written each time. Deferred merges
// wait for the runner, a member merged again superseding its earlier value, and are written in
// one update; any other access of this process to the registry writes them first.
TEST_F(SharedStateTest, DeferredMergesOfAFloodAreWrittenOnceBeforeAnythingElse) {
  std::vector<std::function<void()>> runs;
  SetDeferredMergeRunner([&runs](std::function<void()> work) { runs.push_back(std::move(work)); });
  SharedRecords::SetCommitHook(&CountCommit);
  Json::Value win = Parse(R"({"name":"w","left":0,"top":0})");
  win["customCss"] = std::string(900 * 1024, 'x');
  ASSERT_TRUE(RegistryPut("win", win));
  ASSERT_TRUE(RegistryPut("page", Parse(R"({"name":"p","width":1})"), "w"));
  // What another process reads: a view of the store of its own, which has nothing deferred.
  AppRegistry other(kShareMemoryPrefix + ProcessSettings().app_id, AppRegistryPosixName(ProcessSettings().app_id));
  ASSERT_TRUE(other.document().Attach(false));
  g_commits = 0;

  for (int i = 1; i <= 2000; ++i) {
    Json::Value left(Json::objectValue);
    left["name"] = "w";
    left["left"] = i;
    RegistryMergeSoon("win", left, "");
    if (i % 2 == 0) RegistryMergeSoon("page", Parse(R"({"name":"p","width":)" + std::to_string(i) + "}"), "w");
  }
  RegistryMergeSoon("win", Parse(R"({"name":"w","top":5})"), "");
  RegistryMergeSoon("win", Parse(R"({"name":"gone","left":5})"), "");
  EXPECT_EQ(g_commits, 0);
  EXPECT_EQ(other.Get("win", "w", "")["left"], 0);
  ASSERT_EQ(runs.size(), 1u);
  runs[0]();
  EXPECT_EQ(g_commits, 1);
  const Json::Value written = other.Get("win", "w", "");
  EXPECT_EQ(written["left"], 2000);
  EXPECT_EQ(written["top"], 5);
  EXPECT_EQ(written["customCss"].asString().size(), 900u * 1024);
  EXPECT_EQ(written["pageMap"]["p"]["width"], 2000);
  // Only records that are there take merges.
  EXPECT_TRUE(other.Get("win", "gone", "").isNull());

  // Before another access: this process reads what it wrote; the runner then finds nothing.
  RegistryMergeSoon("win", Parse(R"({"name":"w","left":7})"), "");
  ASSERT_TRUE(RegistryRemove("page", "p", "w"));
  EXPECT_EQ(other.Get("win", "w", "")["left"], 7);
  EXPECT_EQ(RegistryGet("win", "w")["left"], 7);
  ASSERT_EQ(runs.size(), 2u);
  g_commits = 0;
  runs[1]();
  EXPECT_EQ(g_commits, 0);

  // A caller's waiting call sees the writes it sent; another caller's leaves them deferred.
  NoteDeferredWriter(11);  // nothing pending: not noted
  RegistryMergeSoon("win", Parse(R"({"name":"w","left":9})"), "");
  NoteDeferredWriter(12);
  g_commits = 0;
  EXPECT_TRUE(FlushDeferredMergesOf(11));
  EXPECT_EQ(g_commits, 0);
  EXPECT_EQ(other.Get("win", "w", "")["left"], 7);
  EXPECT_TRUE(FlushDeferredMergesOf(12));
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(other.Get("win", "w", "")["left"], 9);
  // Written: the writer is no longer noted.
  RegistryMergeSoon("win", Parse(R"({"name":"w","left":10})"), "");
  EXPECT_TRUE(FlushDeferredMergesOf(12));
  EXPECT_EQ(other.Get("win", "w", "")["left"], 9);
  ASSERT_TRUE(FlushDeferredMerges());

  // Without a runner a merge is written at once.
  SetDeferredMergeRunner(nullptr);
  RegistryMergeSoon("win", Parse(R"({"name":"w","left":8})"), "");
  EXPECT_EQ(other.Get("win", "w", "")["left"], 8);
  SharedRecords::SetCommitHook(nullptr);
  other.document().Detach();
}

}  // namespace
}  // namespace duvo3
