// Checks that dwin's and dpage's tests share: the navigation methods in the object's own
// browser, and calls that send one message to the browser process.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/renderer/api/api_test_fixture.h"
#include "lib/base/text.h"

namespace duvo3::testing {

// Calls each navigation method of `object` and a script run on `page`, each expected to give
// true; what the document logged, in order.
inline std::string NavigateAndLog(TestPage& page, const std::string& object) {
  page.Eval("var log = []; var window = this;"
            "var history = {back: function () { log.push('back'); }, forward: function () { log.push('forward'); }};"
            "var location = {reload: function () { log.push('reload'); }};"
            "window.stop = function () { log.push('stop'); };");
  for (const char* call : {".goBack()", ".goForward()", ".reload()", ".stopLoad()",
                           ".executeJavaScript('log.push(\"ran\")')"}) {
    EXPECT_EQ(page.Text(object + call), "true") << call;
  }
  return page.Text("log.join()");
}

// The operation's own items of the message, as JSON text.
inline std::string ItemsText(const ObjectMessage& message) {
  Json::Value items(Json::arrayValue);
  for (Json::ArrayIndex i = message.FirstArgumentIndex(); i < message.arguments.size(); ++i) {
    items.append(message.arguments[i]);
  }
  return JsonToText(items);
}

// A call that sends one message without waiting to `address`, and what the script gets.
struct RequestCase {
  const char* call;
  const char* result;
  const char* name;
  const char* items;  // ItemsText of the message
};

inline void ExpectRequests(TestPage& page, std::vector<PeerDelivery>& sent, const ObjectAddress& address,
                           const std::vector<RequestCase>& cases) {
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.call);
    sent.clear();
    EXPECT_EQ(page.Text(c.call), c.result);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.name, c.name);
    EXPECT_FALSE(sent[0].message.Waits());
    EXPECT_EQ(sent[0].message.Address(), address);
    EXPECT_EQ(ItemsText(sent[0].message), c.items);
  }
}

}  // namespace duvo3::testing
