/*
 * Files answers in a shared JSON document, one member per reply key. Put attaches, creating the
 * segment if needed, and writes one member. Take attaches only to an existing segment and removes
 * the member it returns. Both name just their key in DocumentParts, so only that member is loaded
 * and compared.
 */
#include "host/common/reply_store.h"

#include "host/common/app_settings.h"
#include "host/common/shared_state.h"

namespace duvo3 {

namespace {

constexpr const char* kDataMember = "data";

}  // namespace

std::string ReplyBaseKey(const ObjectAddress& address, const std::string& messageName) {
  return (address.kind == ObjectKind::kApp ? ProcessSettings().app_name : address.name) +
         messageName;
}

bool ReplyStore::Put(const std::string& key, const Json::Value& value) {
  try {
    // Indexing a value that is neither object nor null can throw in jsoncpp. The catch turns such
    // a value into a plain false.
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
  // Taking before anything was ever put returns null and does not create the store.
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
  // Update reports success when the callback returns false, so a missing key also yields null
  // here, through the untouched `taken`. When the commit fails the copy is dropped and the value
  // stays stored.
  return ok ? taken : Json::Value();
}

}  // namespace duvo3
