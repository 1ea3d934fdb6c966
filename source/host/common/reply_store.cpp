#include "host/common/reply_store.h"

#include "host/common/app_settings.h"
#include "host/common/shared_state.h"

namespace duvo3 {

namespace {

constexpr const char* kDataMember = "data";
// Sets a call's suffix apart from the base key; names that scripts choose do not hold it.
constexpr char kCallSeparator = '\x1f';
constexpr char kInstanceSeparator = '.';
constexpr char kSequenceSeparator = ':';

// The running instance and the browser: browser ids repeat across instances.
std::string CallerText(int browserId) {
  return HostInstanceId() + kInstanceSeparator + std::to_string(browserId) + kSequenceSeparator;
}

std::string CallSuffix(int browserId, std::uint64_t sequence) {
  return std::string(1, kCallSeparator) + CallerText(browserId) + std::to_string(sequence);
}

}  // namespace

std::string ReplyBaseKey(const ObjectAddress& address, const std::string& messageName) {
  return (address.kind == ObjectKind::kApp ? ProcessSettings().app_name : address.name) +
         messageName;
}

std::string ReplyKey(const std::string& baseKey, int browserId, std::uint64_t sequence) {
  if (sequence == 0) return baseKey;
  return baseKey + CallSuffix(browserId, sequence);
}

std::string AnsweredKey(int browserId, std::uint64_t sequence) {
  return CallSuffix(browserId, sequence);
}

bool IsCallKeyOf(const std::string& key, int browserId) {
  const std::size_t separator = key.rfind(kCallSeparator);
  if (separator == std::string::npos) return false;
  const std::string browser = CallerText(browserId);
  if (key.compare(separator + 1, browser.size(), browser) != 0) return false;
  const std::size_t digits = separator + 1 + browser.size();
  if (digits >= key.size()) return false;
  return key.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool ReplyStore::Put(const std::string& key, const Json::Value& value) {
  try {
    if (value.isNull() || value[kDataMember].isNull()) return false;
  } catch (...) {
    return false;
  }
  if (!document_.Attach(true)) return false;
  DocumentParts parts;
  parts.AddMember(key);
  return document_.Update(parts, [&](Json::Value& document) {
    document[key] = value[kDataMember];
    return true;
  });
}

Json::Value ReplyStore::Take(const std::string& key) {
  if (!document_.Attach(false)) return Json::Value();
  DocumentParts parts;
  parts.AddMember(key);
  Json::Value taken;
  const bool ok = document_.Update(parts, [&](Json::Value& document) {
    if (!document.isObject()) return false;
    const Json::Value* found = document.find(key.data(), key.data() + key.size());
    if (!found || found->isNull()) return false;
    taken = *found;
    document.removeMember(key);
    return true;
  });
  return ok ? taken : Json::Value();
}

int ReplyStore::PurgeCalls(int browserId) {
  if (!document_.Attach(false)) return 0;
  return document_.RemoveMembers([browserId](const std::string& key) { return IsCallKeyOf(key, browserId); });
}

}  // namespace duvo3
