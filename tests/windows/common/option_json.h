// JSON documents for the option tests, written as text (strict: a typo fails the test).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

namespace duvo3::test {

inline Json::Value Json(const std::string& text) {
  Json::CharReaderBuilder builder;
  builder["strictRoot"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors))
      << text << ": " << errors;
  return value;
}

// `json` holds every member of `membersText` with the same value and kind; a null member of
// `membersText` means that `json` must not hold the member at all.
inline void ExpectMembers(const Json::Value& json, const std::string& membersText) {
  const Json::Value members = Json(membersText);
  for (const std::string& key : members.getMemberNames()) {
    SCOPED_TRACE(key);
    if (members[key].isNull()) {
      EXPECT_FALSE(json.isMember(key));
    } else {
      EXPECT_EQ(json[key], members[key]);
      EXPECT_EQ(json[key].type(), members[key].type());
    }
  }
}

}  // namespace duvo3::test
