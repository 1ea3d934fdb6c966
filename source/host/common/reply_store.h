// The mailbox in which one process leaves the answer to another process's call.
//
// One JSON object: reply key -> stored value. The answering side puts, the waiting side
// takes. The key of an answer to a waiting call carries the caller's browser id and the
// call's sequence number, so an answer that comes after its caller gave up is never taken
// for the answer to that browser's next call.
#pragma once

#include <cstdint>
#include <string>

#include <json/json.h>

#include "host/common/shared_document.h"
#include "lib/messaging/object_kind.h"

namespace duvo3 {

class ReplyStore {
 public:
  ReplyStore(std::string logicalName, std::string posixName)
      : document_(std::move(logicalName), std::move(posixName)) {}

  // Stores the value's member "data" under the key; false for a null or missing "data".
  bool Put(const std::string& key, const Json::Value& value);
  // The value under the key, removed from the store; null when there is none.
  Json::Value Take(const std::string& key);
  // Removes every answer and answered mark of the browser's calls (see ReplyKey); returns
  // how many went, or -1 when the store could not be read.
  int PurgeCalls(int browserId);

  SharedDocument& document() { return document_; }

 private:
  SharedDocument document_;
};

// The key under which the answer to call `sequence` of browser `browserId` is filed:
// `baseKey` (the addressed object's name followed by the message name) when the call does
// not wait (sequence 0), otherwise `baseKey` followed by a suffix naming the call: the
// running instance (HostInstanceId), the browser and the sequence number.
std::string ReplyKey(const std::string& baseKey, int browserId, std::uint64_t sequence);
// The key an answer to a waiting call is filed under, before its call's sequence number: the
// addressed object's name (the application's name for the application) followed by the
// message name.
std::string ReplyBaseKey(const ObjectAddress& address, const std::string& messageName);
// The key the releasing side files to say that call `sequence` has been answered, with or
// without a value.
std::string AnsweredKey(int browserId, std::uint64_t sequence);
// Whether `key` was made by ReplyKey or AnsweredKey for a call of the browser.
bool IsCallKeyOf(const std::string& key, int browserId);

}  // namespace duvo3
