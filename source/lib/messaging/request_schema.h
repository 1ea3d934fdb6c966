// What a request from a script's object to the browser process carries, declared once for
// both sides: the caller's call frame builds the message's items by the row and refuses to
// send what does not fit it, the executor reads the items by the row's item names, and the
// row says how a waiting caller is answered (the executor's table must say the same).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "lib/messaging/object_message.h"
#include "lib/messaging/reply_rule.h"

namespace duvo3 {

// The type of one item on the wire. kJsonText is the JSON text of a value; kFrameId an
// unsigned 64-bit integer; kNumber any number; kAny whatever the caller had.
enum class RequestItem { kText, kInt, kBool, kJsonText, kFrameId, kNumber, kAny };

struct RequestField {
  std::string name;  // what the executor reads it by
  RequestItem kind;
};

struct RequestSchema {
  std::string message;               // "CreateWin", "Continue_OnBeforePopup"
  ReplyRule rule;                    // how a waiting caller is answered; kNoReply: none waits
  std::vector<RequestField> items;   // the operation's own items, in message order
  std::size_t optional = 0;          // how many of the last items a message may leave off
  std::optional<RequestItem> further = std::nullopt;  // any number of further items of this kind
};

// The row of the message in the table, or null.
const RequestSchema* FindRequestSchema(std::span<const RequestSchema> rows, std::string_view message);

// Whether the operation's own items have a count the row allows and each the row's kind.
bool ItemsFitRequest(const RequestSchema& row, const Json::Value& items);

// The reason the message may not be sent as a request of the table, empty when it may: it has
// no row, its items do not fit the row, or it waits where the row answers nobody (or the
// reverse, which would leave its answer unread).
std::string RequestMismatch(std::span<const RequestSchema> rows, const ObjectMessage& message);
// Throws Error with that reason: a caller that builds a message its kind does not
// declare is a fault of the program, never of the script.
void CheckRequest(std::span<const RequestSchema> rows, const ObjectMessage& message);

// The items of one received request, read by the names of its row. Each reader gives the
// empty value of its type where the item is missing or of another kind (a flag is also a
// non-zero number); a name the row does not have is a fault of the program (Error).
class RequestItems {
 public:
  // Throws Error when the message has no row in the table.
  RequestItems(std::span<const RequestSchema> rows, const ObjectMessage& message);
  RequestItems(const RequestSchema& row, const ObjectMessage& message);

  const Json::Value& Value(std::string_view item) const;
  std::string Text(std::string_view item) const;
  bool Flag(std::string_view item) const;
  int Int(std::string_view item) const;  // a 32-bit integer; 0 for anything else
  std::uint64_t FrameId(std::string_view item) const;
  // Whether the message carries the item (an optional one may be left off).
  bool Has(std::string_view item) const;
  // The items after the row's own, in order (the row's further items).
  Json::Value Further() const;

  const RequestSchema& row() const { return row_; }
  const ObjectMessage& message() const { return message_; }

 private:
  Json::ArrayIndex IndexOf(std::string_view item) const;

  const RequestSchema& row_;
  const ObjectMessage& message_;
};

}  // namespace duvo3
