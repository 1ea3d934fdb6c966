/*
 * Checks requests against a table of rows and reads received requests by the names in their row.
 * FindRequestSchema finds a row by a linear search on the message name, and both RequestMismatch
 * and RequestItems use it. ItemsFitRequest looks only at the operation's own items, from
 * FirstArgumentIndex on, so the kind, the wait flag and the address are never matched against the
 * row. RequestMismatch tests three things in order: the row exists, the items fit it, and the wait
 * flag agrees with the row's rule. CheckRequest throws the first reason it finds. RequestItems
 * holds references to the row and to the message, so both must outlive it.
 */
#include "lib/messaging/request_schema.h"

#include "lib/base/error.h"

namespace duvo3 {

namespace {

bool FitsKind(RequestItem kind, const Json::Value& item) {
  switch (kind) {
    case RequestItem::kText:
    // A JSON-text item is checked only for being a string; the text inside is not parsed here.
    case RequestItem::kJsonText: return item.isString();
    case RequestItem::kInt: return item.isInt();
    case RequestItem::kBool: return item.isBool();
    case RequestItem::kFrameId: return item.isUInt64();
    case RequestItem::kNumber: return item.isNumeric();
    case RequestItem::kAny: return true;
  }
  // Reached only for a value outside the enum.
  return false;
}

const RequestSchema& RowOrThrow(std::span<const RequestSchema> rows, const ObjectMessage& message) {
  const RequestSchema* row = FindRequestSchema(rows, message.name);
  if (row == nullptr) throw Error("no request row for " + message.Kind() + " " + message.name);
  return *row;
}

// The operation's own items of the message.
Json::Value OwnItems(const ObjectMessage& message) {
  Json::Value items(Json::arrayValue);
  const Json::ArrayIndex count = message.arguments.size();
  // Example: a "page" message [kind, waits, page, window, a, b] has a first index of 4, so the
  // result is [a, b].
  for (Json::ArrayIndex n = message.FirstArgumentIndex(); n < count; ++n) items.append(message.arguments[n]);
  return items;
}

}  // namespace

const RequestSchema* FindRequestSchema(std::span<const RequestSchema> rows, std::string_view message) {
  for (const RequestSchema& row : rows) {
    if (row.message == message) return &row;
  }
  return nullptr;
}

bool ItemsFitRequest(const RequestSchema& row, const Json::Value& items) {
  if (!items.isArray()) return false;
  const std::size_t count = items.size();
  const std::size_t declared = row.items.size();
  // Example: 3 declared items with optional = 1 need at least 2 items.
  if (count < declared - row.optional) return false;
  // Items past the declared ones are allowed only when the row names a further kind.
  if (count > declared && !row.further) return false;
  for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
    // Dereferencing further is reached only past the declared items, and the check above has then
    // ensured it is set.
    const RequestItem kind = i < declared ? row.items[i].kind : *row.further;
    if (!FitsKind(kind, items[i])) return false;
  }
  return true;
}

std::string RequestMismatch(std::span<const RequestSchema> rows, const ObjectMessage& message) {
  const std::string what = message.Kind() + " " + message.name;
  const RequestSchema* row = FindRequestSchema(rows, message.name);
  if (row == nullptr) return "no request row for " + what;
  if (!ItemsFitRequest(*row, OwnItems(message))) {
    return "the items of " + what + " do not fit its row: " + message.ArgumentsText();
  }
  // A waiting message needs a row that answers, and a row that answers needs a waiting message;
  // any other pairing is reported.
  if (message.Waits() != (row->rule != ReplyRule::kNoReply)) {
    return what + (message.Waits() ? " waits, but nobody answers it" : " does not wait for its answer");
  }
  return {};
}

void CheckRequest(std::span<const RequestSchema> rows, const ObjectMessage& message) {
  const std::string mismatch = RequestMismatch(rows, message);
  if (!mismatch.empty()) throw Error(mismatch);
}

RequestItems::RequestItems(std::span<const RequestSchema> rows, const ObjectMessage& message)
    : row_(RowOrThrow(rows, message)), message_(message) {}

RequestItems::RequestItems(const RequestSchema& row, const ObjectMessage& message)
    : row_(row), message_(message) {}

// The index counts within the operation's own items, not within the whole argument list; Argument
// adds the offset. A name the row lacks throws.
Json::ArrayIndex RequestItems::IndexOf(std::string_view item) const {
  for (std::size_t i = 0; i < row_.items.size(); ++i) {
    if (row_.items[i].name == item) return static_cast<Json::ArrayIndex>(i);
  }
  throw Error("request " + row_.message + " has no item " + std::string(item));
}

const Json::Value& RequestItems::Value(std::string_view item) const {
  return message_.Argument(IndexOf(item));
}

std::string RequestItems::Text(std::string_view item) const {
  const Json::Value& value = Value(item);
  return value.isString() ? value.asString() : std::string();
}

bool RequestItems::Flag(std::string_view item) const {
  const Json::Value& value = Value(item);
  // Example: true or 1 gives true; 0, 0.0 or the string "true" gives false.
  return value.isBool() ? value.asBool() : (value.isNumeric() && value.asDouble() != 0);
}

int RequestItems::Int(std::string_view item) const {
  const Json::Value& value = Value(item);
  return value.isInt() ? value.asInt() : 0;
}

std::uint64_t RequestItems::FrameId(std::string_view item) const {
  const Json::Value& value = Value(item);
  return value.isUInt64() ? value.asUInt64() : 0;
}

bool RequestItems::Has(std::string_view item) const {
  // Example: a page message with 6 arguments has first index 4, so item 1 is there (5 < 6) and
  // item 2 is not (6 is not < 6).
  return message_.FirstArgumentIndex() + IndexOf(item) < message_.arguments.size();
}

Json::Value RequestItems::Further() const {
  Json::Value items(Json::arrayValue);
  const Json::ArrayIndex count = message_.arguments.size();
  // Starts after the row's declared items. Example: an "app" message (first index 2) with 2
  // declared items yields the items from [4] on.
  for (Json::ArrayIndex n = message_.FirstArgumentIndex() + row_.items.size(); n < count; ++n) {
    items.append(message_.arguments[n]);
  }
  return items;
}

}  // namespace duvo3
