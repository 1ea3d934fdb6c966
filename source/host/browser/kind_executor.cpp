#include "host/browser/kind_executor.h"

#include "host/common/reply_store.h"
#include "host/common/shared_state.h"

namespace duvo3 {

void FileAnswer(const MessageSource& source, const ObjectMessage& message, const Json::Value& data) {
  const std::optional<ObjectAddress> address = message.Address();
  if (!address || data.isNull()) return;
  Json::Value answer(Json::objectValue);
  answer["data"] = data;
  ReplyStorePut(ReplyKey(ReplyBaseKey(*address, message.name), source.browserId, message.sequence),
                answer);
}

}  // namespace duvo3
