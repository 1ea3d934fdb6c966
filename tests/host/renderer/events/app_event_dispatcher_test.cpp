/*
 * Tests DispatchAppCallback, which takes an app message named Callback_ followed by an event name.
 * It looks up the application's listener for that event in the ListenerMap and asks the
 * environment for the app object in the listener's own context. It then decodes the message items
 * into arguments and calls the listener. Failures go to logError, and an OnGetIEDownload listener
 * that returns false leads to a Continue answer through sendToHost. The fixture points the
 * environment's callbacks at vectors, so each test can see which contexts, messages and log lines
 * the dispatcher produced.
 */
#include "host/renderer/events/app_event_dispatcher.h"

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

constexpr int kBrowserId = 12;
constexpr const char* kApp = "events-app";

// A standalone script context with a listener map of its own; "dapp" is a marker object that
// tells the listener which context it was made for.
class DispatcherTest : public ::testing::Test {
 protected:
  // A global calls array is kept in the fixture context. makeObject records the context it is
  // asked for and builds the marker in that same context, so a listener always gets an object from
  // its own context. sendToHost checks that every answer goes to browser 12 by the post route.
  void SetUp() override {
    context_ = GRef<JSCContext>(jsc_context_new());
    Eval("var calls = [];");
    environment_.listeners = &listeners_;
    environment_.appName = kApp;
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress&) {
      appContexts_.push_back(context);
      return Eval("({isApp: true})", context);
    };
    environment_.sendToHost = [this](int browserId, const ObjectMessage& message, HostAnswerRoute route) {
      sent_.push_back(message);
      EXPECT_EQ(browserId, kBrowserId);
      EXPECT_EQ(route, HostAnswerRoute::kPost);
    };
    environment_.logError = [this](const std::string& text) { logged_.push_back(text); };
  }

  // Any exception fails the test and is then cleared, so the next evaluation starts clean.
  GRef<JSCValue> Eval(const std::string& source, JSCContext* context = nullptr) {
    JSCContext* target = context != nullptr ? context : context_.get();
    GRef<JSCValue> value(jsc_context_evaluate(target, source.c_str(), -1));
    if (JSCException* exception = jsc_context_get_exception(target)) {
      ADD_FAILURE() << jsc_exception_get_message(exception) << " in " << source;
      jsc_context_clear_exception(target);
    }
    return value;
  }
  // The empty text stands for a value that has no string form.
  std::string Text(const std::string& source) {
    GRef<JSCValue> value = Eval(source);
    char* text = jsc_value_to_string(value.get());
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
  }

  // Registers a listener that records what it got (the application marker in its place).
  void Listen(const std::string& event, const std::string& objectName = kApp,
              const std::string& body = "") {
    // The call is pushed before body runs, so a listener whose body throws or returns is still
    // recorded. The marker in the first place is turned into 'dapp' so the recorded arguments can
    // be compared as JSON.
    listeners_.Set({ObjectKind::kApp, objectName, event},
                   Eval("(function() { var a = Array.prototype.slice.call(arguments);"
                        " a[0] = a[0] && a[0].isApp ? 'dapp' : a[0]; calls.push(a); " +
                        body + " })"));
  }

  // Event messages never wait for an answer.
  static ObjectMessage Event(const std::string& event, std::initializer_list<Json::Value> items) {
    ObjectMessage message = ObjectMessage::ForApp("Callback_" + event, false);
    for (const Json::Value& item : items) message.Add(item);
    return message;
  }

  // The fixed browser id 12 is the value that load-end and load-error listeners get among their
  // arguments.
  bool Dispatch(const ObjectMessage& message) {
    return DispatchAppCallback(kBrowserId, message, environment_);
  }

  // appContexts_ holds the contexts makeObject was asked for, sent_ the messages to the host, and
  // logged_ the error texts.
  GRef<JSCContext> context_;
  ListenerMap listeners_;
  AppEventEnvironment environment_;
  std::vector<JSCContext*> appContexts_;
  std::vector<ObjectMessage> sent_;
  std::vector<std::string> logged_;
};

TEST_F(DispatcherTest, EachEventCallsItsListenerWithTheItemsInTheirPlaces) {
  struct Case {
    const char* event;
    std::vector<Json::Value> items;
    const char* expected;  // JSON.stringify of the listener's arguments
  };
  // For OnGetIEDownload, the first two items (the IE page and its window) are not passed to the
  // listener. The first OnGetDownload case has seven items, so its eighth argument arrives as the
  // empty text.
  const std::vector<Case> cases = {
      {"OnTitleChange", {"A title"}, R"(["dapp","A title"])"},
      {"OnAddressChange", {"http://127.0.0.1/x"}, R"(["dapp","http://127.0.0.1/x"])"},
      {"OnStatusMessage", {""}, R"(["dapp",""])"},
      {"OnFaviconUrlChange", {"[\"http://h/f.ico\"]"}, R"(["dapp","[\"http://h/f.ico\"]"])"},
      // The browser id of the message's browser goes fourth for a load end, second for an error.
      {"OnLoadEnd", {true, "http://h/", 404}, R"(["dapp",true,"http://h/",12,404])"},
      {"OnLoadError", {true, -102, "http://h:1/"}, R"(["dapp",12,true,-102,"http://h:1/"])"},
      {"OnWindowClosing", {}, R"(["dapp"])"},
      {"OnBeforeClose", {}, R"(["dapp"])"},
      {"OnClose", {}, R"(["dapp"])"},
      {"OnGetDownload", {"http://h/f", "f.zip", "application/zip", 10, "GET", "A: 1\r", ""},
       R"(["dapp","http://h/f","f.zip","application/zip",10,"GET","A: 1\r","",""])"},
      {"OnGetDownload", {"u", "n", "m", -1, "POST", "", "", "a=1"},
       R"(["dapp","u","n","m",-1,"POST","","","a=1"])"},
      {"OnDownloadUpdated", {R"({"id":3,"state":2})"}, R"(["dapp",{"id":3,"state":2}])"},
      {"OnProcessMessage", {R"({"a":1})"}, R"(["dapp",{"a":1}])"},
      {"OnProcessMessage", {"[1,2]"}, R"(["dapp",[1,2]])"},
      {"OnProcessMessage", {"stop"}, R"(["dapp","stop"])"},
      {"OnGetIEDownload", {"page", "win", "http://h/f", "f", "POST", "H: v", "c=1", "b=2"},
       R"(["dapp","http://h/f","f","POST","H: v","c=1","b=2"])"},
      // Items of the wrong type or missing arrive as the empty text, 0 or false.
      {"OnLoadEnd", {"yes", 7}, R"(["dapp",false,"",12,0])"},
  };
  // Listeners and calls are reset on each pass, so calls holds exactly this case's one call, and
  // the expected text is wrapped in one more array.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    listeners_.Clear();
    Eval("calls = [];");
    Listen(c.event);
    ObjectMessage message = ObjectMessage::ForApp(std::string("Callback_") + c.event, false);
    for (const Json::Value& item : c.items) message.Add(item);
    EXPECT_TRUE(Dispatch(message));
    EXPECT_EQ(Text("JSON.stringify(calls)"), std::string("[") + c.expected + "]");
  }
  // None of these events, not even those with wrongly typed items, leads to a log line.
  EXPECT_TRUE(logged_.empty());
}

TEST_F(DispatcherTest, NothingIsCalledWithoutTheApplicationsListenerForThatEvent) {
  // An empty map, a listener of another object, a listener of another event, an event the
  // table does not know, and a message that is no event.
  EXPECT_FALSE(Dispatch(Event("OnTitleChange", {"t"})));
  Listen("OnTitleChange", "some-page");
  Listen("OnAddressChange");
  Listen("OnSomethingElse");
  EXPECT_FALSE(Dispatch(Event("OnTitleChange", {"t"})));
  EXPECT_FALSE(Dispatch(Event("OnSomethingElse", {"t"})));
  ObjectMessage other = ObjectMessage::ForApp("OnTitleChange", false);
  other.Add("t");
  EXPECT_FALSE(Dispatch(other));
  // A message with no event name after the prefix is no event at all.
  EXPECT_FALSE(Dispatch(ObjectMessage::ForApp("Callback", false)));
  EXPECT_EQ(Text("calls.length"), "0");
  // makeObject is never asked, so the app object is built only once a matching listener has been
  // found.
  EXPECT_TRUE(appContexts_.empty());
}

// Only the boolean false counts. The text 'false', 0 and undefined send nothing, though dispatch
// still reports the call.
TEST_F(DispatcherTest, OnlyFalseFromAnIeDownloadListenerSendsTheContinueAnswer) {
  struct Case {
    const char* returns;
    bool answers;
  };
  for (const Case& c : {Case{"false", true}, Case{"true", false}, Case{"undefined", false},
                        Case{"'false'", false}, Case{"0", false}}) {
    SCOPED_TRACE(c.returns);
    sent_.clear();
    Listen("OnGetIEDownload", kApp, std::string("return ") + c.returns + ";");
    EXPECT_TRUE(Dispatch(Event("OnGetIEDownload", {"ie1", "w1", "http://h/f.bin", "f.bin", "",
                                                   "", "", ""})));
    // ASSERT stops the case before sent_[0] is read when no answer was expected.
    ASSERT_EQ(sent_.size(), c.answers ? 1u : 0u);
    if (!c.answers) continue;
    const ObjectMessage& answer = sent_[0];
    EXPECT_EQ(answer.name, "Continue_OnGetIEDownload");
    // The answer starts with the "iepage" kind and the wait flag false, followed by the first
    // three event items: the IE page, its window and the address.
    Json::Value expected(Json::arrayValue);
    for (const Json::Value& item : {Json::Value("iepage"), Json::Value(false), Json::Value("ie1"),
                                    Json::Value("w1"), Json::Value("http://h/f.bin")}) {
      expected.append(item);
    }
    EXPECT_EQ(answer.arguments, expected);
    // The IE page's executor reads it by the IE page's request row.
    EXPECT_EQ(RequestMismatch(IePageRequests(), answer), "");
  }
  // Other events never answer, whatever their listener returns.
  sent_.clear();
  // This OnTitleChange listener returns false like the IE case, yet sends nothing.
  Listen("OnTitleChange", kApp, "return false;");
  Dispatch(Event("OnTitleChange", {"t"}));
  EXPECT_TRUE(sent_.empty());
}

TEST_F(DispatcherTest, AThrowingListenerIsLoggedAndAffectsOnlyItsOwnCall) {
  Listen("OnTitleChange", kApp, "throw new Error('listener broke');");
  // Dispatch still reports the call as made, because the listener was found and run.
  EXPECT_TRUE(Dispatch(Event("OnTitleChange", {"first"})));
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("Callback_OnTitleChange"), std::string::npos) << logged_[0];
  EXPECT_NE(logged_[0].find("listener broke"), std::string::npos) << logged_[0];
  // Nothing is left pending on the context, and the next event is delivered as usual.
  EXPECT_EQ(jsc_context_get_exception(context_.get()), nullptr);
  // Setting the same key replaces the throwing listener. The single log line afterwards shows it
  // no longer runs, and calls holds the first, thrown call as well as this one.
  Listen("OnTitleChange");
  EXPECT_TRUE(Dispatch(Event("OnTitleChange", {"second"})));
  EXPECT_EQ(Text("calls.length"), "2");
  EXPECT_EQ(Text("calls[1][1]"), "second");
  EXPECT_EQ(logged_.size(), 1u);
}

TEST_F(DispatcherTest, AFailingApplicationObjectIsLoggedNotThrown) {
  // A C++ exception from makeObject must be caught inside the dispatcher, which reports no call
  // and logs the exception's text.
  environment_.makeObject = [](JSCContext*, const ObjectAddress&) -> GRef<JSCValue> {
    throw std::runtime_error("no app");
  };
  Listen("OnTitleChange");
  EXPECT_FALSE(Dispatch(Event("OnTitleChange", {"t"})));
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_NE(logged_[0].find("no app"), std::string::npos);
}

// The listener belongs to another context, so the app object must be made in that context and the
// listener's global got is set there, not in the fixture's context.
TEST_F(DispatcherTest, TheListenerRunsInTheContextThatRegisteredIt) {
  GRef<JSCContext> other(jsc_context_new());
  GRef<JSCValue> foreign(jsc_context_evaluate(
      other.get(), "var got = null; (function(app, title) { got = title; })", -1));
  listeners_.Set({ObjectKind::kApp, kApp, "OnTitleChange"}, foreign);
  EXPECT_TRUE(Dispatch(Event("OnTitleChange", {"there"})));
  ASSERT_EQ(appContexts_.size(), 1u);
  EXPECT_EQ(appContexts_[0], other.get());
  GRef<JSCValue> got(jsc_context_evaluate(other.get(), "got", -1));
  char* text = jsc_value_to_string(got.get());
  EXPECT_STREQ(text, "there");
  g_free(text);
}

// The decoder reads every application event by its schema alone: each item of the right type
// arrives as the listener's argument of that type, in the schema's order.
TEST_F(DispatcherTest, EverySchemaIsDecodedIntoItsListenersArgumentTypes) {
  // One item of the matching type is added per schema item. Each decoded argument is then checked:
  // the browser id slot must hold 12, and any other slot must hold the type of the item it
  // indexes. EventListenerArguments is called directly, with no listener involved.
  for (const EventSchema& schema : AppEventSchemas()) {
    SCOPED_TRACE(schema.event);
    ObjectMessage message = ObjectMessage::ForApp(CallbackMessageName(schema.event), false);
    for (EventItem item : schema.items) {
      switch (item) {
        case EventItem::kText: message.Add("t"); break;
        case EventItem::kInt: message.Add(5); break;
        case EventItem::kBool: message.Add(true); break;
        case EventItem::kJsonText: message.Add(R"({"j":1})"); break;
      }
    }
    std::vector<GRef<JSCValue>> arguments =
        EventListenerArguments(context_.get(), schema, message, kBrowserId);
    ASSERT_EQ(arguments.size(), schema.listenerArguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      JSCValue* value = arguments[i].get();
      const int index = schema.listenerArguments[i];
      if (index == kEventBrowserIdArgument) {
        EXPECT_EQ(jsc_value_to_int32(value), kBrowserId);
        continue;
      }
      switch (schema.items[static_cast<std::size_t>(index)]) {
        case EventItem::kText: EXPECT_TRUE(jsc_value_is_string(value)); break;
        case EventItem::kInt: EXPECT_EQ(jsc_value_to_int32(value), 5); break;
        case EventItem::kBool: EXPECT_TRUE(jsc_value_is_boolean(value)); break;
        case EventItem::kJsonText: EXPECT_TRUE(jsc_value_is_object(value)); break;
      }
    }
  }
}

}  // namespace
}  // namespace duvo3
