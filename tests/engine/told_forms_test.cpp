/*
 * Tests ToldForms, a store of posted forms looked up by action URL and held within both a count of
 * forms and a byte bound. Each test builds forms with FormOf or EmptyFieldsOf, puts them in, then
 * checks with Find which forms are left and compares bytes() against the weight it works out. As
 * these tests count it, a form weighs its action, content type, field names and values, plus
 * kToldFieldBytes for each field. A form over the bound is still stored, but only as a marker with
 * overBound set and no fields.
 */
#include "engine/told_forms.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

// A form of `action` with one field whose value has `size` bytes; it weighs
// action + "text/plain" + "f" + size bytes and the field's record.
PostedFormFields FormOf(const std::string& action, std::size_t size, char fill = 'x') {
  return {action, "text/plain", {{"f", std::string(size, fill), false, ""}}};
}

std::size_t WeightOf(const std::string& action, std::size_t size) {
  // For example, WeightOf("a", 400) is 1 + 10 + 1 + 400 + kToldFieldBytes.
  return action.size() + std::string("text/plain").size() + 1 + size + kToldFieldBytes;
}

// A form of `action` with `count` empty fields.
PostedFormFields EmptyFieldsOf(const std::string& action, std::size_t count) {
  return {action, "text/plain", std::vector<FormField>(count)};
}

TEST(ToldFormsTest, WhatIsKeptStaysWithinItsBytesAndCount) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::size_t>> puts;
    std::vector<std::string> kept;
  };
  // Two 400-byte forms weigh 824 + 2 * kToldFieldBytes, which fits; a third passes the bound, so
  // the oldest goes. With forms of 100, 100 and 900 bytes, "c" plus either other form weighs 1024
  // + 2 * kToldFieldBytes, so only "c" stays.
  const std::size_t bound = 1000 + 2 * kToldFieldBytes;
  const std::vector<Case> cases = {
      {"both fit", {{"a", 400}, {"b", 400}}, {"a", "b"}},
      {"the oldest goes for bytes", {{"a", 400}, {"b", 400}, {"c", 400}}, {"b", "c"}},
      {"one large form takes the room of several", {{"a", 100}, {"b", 100}, {"c", 900}}, {"c"}},
      {"the count holds for small forms", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}, {"b", "c", "d"}},
      {"a URL told again replaces its form", {{"a", 400}, {"b", 400}, {"a", 400}}, {"b", "a"}},
  };
  for (const Case& row : cases) {
    // The count is 3, so the fourth small form pushes out "a" even though the bytes would fit.
    ToldForms told(3, bound);
    for (const auto& [action, size] : row.puts) told.Put(FormOf(action, size));
    std::size_t weight = 0;
    for (const std::string& action : row.kept) {
      const PostedFormFields* form = told.Find(action);
      ASSERT_NE(form, nullptr) << row.what << ": " << action;
      EXPECT_FALSE(form->overBound) << row.what;
      std::size_t size = 0;
      // The size to check is that of the last put of the action, so a form put again is compared
      // with its newer value.
      for (const auto& [put, bytes] : row.puts) {
        if (put == action) size = bytes;
      }
      ASSERT_EQ(form->fields.size(), 1u) << row.what;
      EXPECT_EQ(form->fields[0].value.size(), size) << row.what;
      weight += WeightOf(action, size);
    }
    for (const auto& [action, size] : row.puts) {
      if (std::find(row.kept.begin(), row.kept.end(), action) == row.kept.end()) {
        EXPECT_EQ(told.Find(action), nullptr) << row.what << ": " << action;
      }
    }
    // The total must equal the exact weight of the kept forms, not just stay under the bound.
    EXPECT_EQ(told.bytes(), weight) << row.what;
    EXPECT_LE(told.bytes(), bound) << row.what;
  }
}

TEST(ToldFormsTest, AFormOverTheBoundHidesTheOlderFormOfItsUrl) {
  ToldForms told(8, 1000);
  told.Put(FormOf("a", 10, 'o'));
  told.Put(FormOf("b", 10));
  // Weighing over 2000 bytes against a bound of 1000, the new "a" becomes a marker that replaces
  // the older 'o' form instead of leaving it visible.
  told.Put(FormOf("a", 2000, 'n'));
  const PostedFormFields* form = told.Find("a");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->overBound);
  EXPECT_TRUE(form->fields.empty());
  // A marker's body is an empty string, not nullopt.
  EXPECT_EQ(FormBodyText(*form, "text/plain"), std::optional<std::string>(""));
  // The marker is small: the other form stays.
  EXPECT_NE(told.Find("b"), nullptr);
  EXPECT_LE(told.bytes(), 1000u);
  // An action URL that alone is over the bound keeps nothing, not even an older form.
  told.Put(FormOf(std::string(1500, 'u'), 1));
  EXPECT_EQ(told.Find(std::string(1500, 'u')), nullptr);
  EXPECT_LE(told.bytes(), 1000u);
}

TEST(ToldFormsTest, EmptyFieldsWeighTheirRecords) {
  const std::string action = "http://h/";
  const std::size_t fixed = action.size() + std::string("text/plain").size();
  // Empty fields have no name or value, so each weighs only kToldFieldBytes; the bound holds
  // exactly 100 of them, and a 101st passes it by one record.
  const std::size_t bound = fixed + 100 * kToldFieldBytes;
  const struct {
    const char* what;
    std::size_t fields;
    bool kept;
  } cases[] = {
      {"as many as the bound holds", 100, true},
      {"one more", 101, false},
      {"a page's flood", 300000, false},
  };
  for (const auto& row : cases) {
    ToldForms told(8, bound);
    told.Put(EmptyFieldsOf(action, row.fields));
    const PostedFormFields* form = told.Find(action);
    ASSERT_NE(form, nullptr) << row.what;
    EXPECT_EQ(form->overBound, !row.kept) << row.what;
    EXPECT_EQ(form->fields.size(), row.kept ? row.fields : 0u) << row.what;
    // A form over the bound keeps no room for its records either.
    if (!row.kept) EXPECT_EQ(form->fields.capacity(), 0u) << row.what;
    EXPECT_LE(told.bytes(), bound) << row.what;
  }
  // Four floods of the largest view's size: it keeps no more than its bound.
  ToldForms view(8, kToldFormsBytes);
  for (const char* url : {"http://h/1", "http://h/2", "http://h/3", "http://h/4"}) {
    view.Put(EmptyFieldsOf(url, 300000));
    EXPECT_TRUE(view.Find(url)->overBound) << url;
  }
  EXPECT_LE(view.bytes(), kToldFormsBytes);
}

TEST(ToldFormsTest, NoRoomKeepsNothing) {
  // With room for no forms, a put keeps nothing and the weight stays zero.
  ToldForms told(0, 1000);
  told.Put(FormOf("a", 1));
  EXPECT_EQ(told.Find("a"), nullptr);
  EXPECT_EQ(told.bytes(), 0u);
}

}  // namespace
}  // namespace duvo3
