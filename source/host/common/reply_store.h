// The mailbox in which one process leaves the answer to another process's call.
//
// One JSON object: reply key -> stored value. The answering side puts, the reading side
// takes. It holds what is filed for whoever reads it next (the answer to a message that does
// not wait, popup features, browser identities); the answer to a waiting call goes to its
// caller's own call slot instead (call_semaphore.h).
#pragma once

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

  SharedDocument& document() { return document_; }

 private:
  SharedDocument document_;
};

// The key an answer to a message that does not wait is filed under: the addressed object's
// name (the application's name for the application) followed by the message name.
std::string ReplyBaseKey(const ObjectAddress& address, const std::string& messageName);

}  // namespace duvo3
