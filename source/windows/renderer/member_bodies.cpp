#include "windows/renderer/member_bodies.h"

#include <stdexcept>

#include "host/common/reply_store.h"
#include "lib/base/error.h"

namespace duvo3 {

bool IsOwnBrowser(const Json::Value& record, int browserId) {
  return RecordBrowserId(record) == browserId && browserId != 0;
}

int RecordBrowserId(const Json::Value& record) {
  return record.isObject() && record["browserId"].isInt() ? record["browserId"].asInt() : 0;
}

std::optional<MainFrameRead> LocalReadOf(const std::string& property) {
  if (property == "source") return MainFrameRead::kSource;
  if (property == "text") return MainFrameRead::kText;
  if (property == "mainFrameUrl") return MainFrameRead::kUrl;
  return std::nullopt;  // the history is known only to the browser process
}

Json::Value AskBrowserProcess(const ObjectAddress& address, std::span<const RequestSchema> requests, int browserId,
                              const std::string& property, int documentOwner) {
  const std::string messageName = MethodMessageName(property);
  ObjectMessage message = ObjectMessage::To(address, messageName, true);
  message.Add(browserId);
  CheckRequest(requests, message);
  const CallOutcome outcome = documentOwner != 0 && documentOwner != browserId
                                  ? CallPeerPage(browserId, documentOwner, message, kCallTimeout)
                                  : CallPeerProcess(PeerProcess::kBrowser, browserId, message, kCallTimeout);
  if (outcome.status == CallStatus::kNotSent) throw Error("the live read could not be sent");
  return outcome.answered() ? outcome.answer : Json::Value();
}

std::optional<std::string> ReadLiveHere(int owner, int callerBrowserId, MainFrameRead what) {
  if (owner == 0) return std::nullopt;
  std::optional<std::string> text = ReadMainFrame(owner, what);
  if (text || what == MainFrameRead::kUrl || owner != callerBrowserId) return text;
  return std::string();
}

}  // namespace duvo3
