/*
 * Records, reads and forgets a browser's identity in the reply store of the shared state. The key
 * is the MD5 hex of the host instance id, a dot and the browser id. RecordBrowserIdentity stores
 * the record under "data". ReadBrowserIdentity takes the record out and puts it back the same way,
 * so it stays for the next read.
 */
#include "host/common/browser_identity.h"

#include <json/json.h>

#include "host/common/shared_state.h"
#include "lib/crypto/md5.h"

namespace duvo3 {

namespace {

inline constexpr const char* kBrowserIdKey = "browserId";
inline constexpr const char* kNameKey = "name";
inline constexpr const char* kParentNameKey = "pname";
inline constexpr const char* kTypeKey = "type";

Json::Value ToRecord(const BrowserIdentity& identity) {
  Json::Value record(Json::objectValue);
  record[kBrowserIdKey] = identity.browserId;
  record[kNameKey] = identity.name;
  record[kParentNameKey] = identity.pname;
  record[kTypeKey] = identity.type;
  return record;
}

}  // namespace

std::string BrowserIdentityKey(int browserId) {
  // For instance id "4021" and browser 7, the hashed text is "4021.7".
  return Md5Hex(HostInstanceId() + "." + std::to_string(browserId), false);
}

bool RecordBrowserIdentity(const BrowserIdentity& identity) {
  Json::Value value(Json::objectValue);
  value["data"] = ToRecord(identity);
  return ReplyStorePut(BrowserIdentityKey(identity.browserId), value);
}

std::optional<BrowserIdentity> ReadBrowserIdentity(int browserId) {
  const std::string key = BrowserIdentityKey(browserId);
  Json::Value record = ReplyStoreTake(key);
  if (!record.isObject()) return std::nullopt;
  Json::Value value(Json::objectValue);
  value["data"] = record;
  // Take removed the record, so it is put back in the same "data" wrapping the writer uses.
  ReplyStorePut(key, value);
  BrowserIdentity identity;
  const Json::Value& id = record[kBrowserIdKey];
  // A stored id that is not an int falls back to the id asked for; missing or non-text members
  // become empty texts.
  identity.browserId = id.isInt() ? id.asInt() : browserId;
  identity.type = record[kTypeKey].isString() ? record[kTypeKey].asString() : "";
  identity.name = record[kNameKey].isString() ? record[kNameKey].asString() : "";
  identity.pname = record[kParentNameKey].isString() ? record[kParentNameKey].asString() : "";
  return identity;
}

void ForgetBrowserIdentity(int browserId) { ReplyStoreTake(BrowserIdentityKey(browserId)); }

}  // namespace duvo3
