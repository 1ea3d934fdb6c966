// What a second start hands the running instance: the copy-data records of a window property
// and the text each carries, which the receiver takes whole; and the command line the second
// start splits and passes on as its launch parameters, read from each record's text and from
// the input's own.
//
// Every record read must be written back to the same bytes (a record cut short by the end of
// the property keeps what is there), the text of a record never holds a NUL, and the launch
// parameters are a JSON array that gives back each piece of the command line (as UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/startup/command_line.h"
#include "lib/base/text.h"
#include "platform/copydata/copy_data_protocol.h"

namespace {

void CheckCommandLine(const std::string& text) {
  const std::vector<std::string> pieces = duvo3::SplitCommandLine(text);
  (void)duvo3::ReadCommandOptions(pieces);
  (void)duvo3::IsEngineSubProcess(pieces);
  const Json::Value params = duvo3::ParseJsonText(duvo3::MakeLaunchParams(pieces));
  if (!params.isArray() || params.size() != pieces.size()) std::abort();
  for (Json::ArrayIndex i = 0; i < params.size(); ++i) {
    if (!params[i].isString() || params[i].asString() != duvo3::RepairUtf8(pieces[i])) std::abort();
  }
}

void CheckRecords(const std::string& property) {
  std::string written;
  for (const duvo3::CopyDataMessage& message : duvo3::DecodeCopyDataRecords(property)) {
    const std::string record = duvo3::EncodeCopyDataRecord(message);
    // The count field says what the record held; the bytes are what was there.
    written += record.substr(0, 4) + property.substr(written.size() + 4, 4) + message.data;
    const std::string text = duvo3::CopyDataText(message.data);
    if (text.find('\0') != std::string::npos) std::abort();
    if (duvo3::CopyDataText(duvo3::AppCopyDataBytes(text)) != text) std::abort();
    CheckCommandLine(text);
  }
  // What is left unread is shorter than a record's head.
  if (written.size() > property.size() || property.compare(0, written.size(), written) != 0 ||
      property.size() - written.size() >= 8) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  CheckRecords(input);
  CheckCommandLine(duvo3::CopyDataText(input));
  return 0;
}
