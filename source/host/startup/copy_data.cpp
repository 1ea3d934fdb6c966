/*
 * Packs a text into the tagged copy-data record, with cbData taken from the bytes AppCopyDataBytes
 * produced.
 */
#include "host/startup/copy_data.h"

#include "platform/copydata/copy_data_protocol.h"

namespace duvo3 {

AppCopyData MakeAppCopyData(const std::string& text) {
  AppCopyData record;
  record.dwData = kAppCopyDataTag;
  record.lpData = AppCopyDataBytes(text);
  record.cbData = static_cast<std::uint32_t>(record.lpData.size());
  return record;
}

}  // namespace duvo3
