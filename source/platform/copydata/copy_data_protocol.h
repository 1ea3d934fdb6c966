// How a copy-data message travels between the programs of this system over X11.
//
// The sender appends a record to the property kCopyDataAtom of the target window and then
// sends that window a ClientMessage of type kCopyDataAtom. Appending is one X request, so
// records of concurrent senders never interleave; the receiver takes the whole property and
// deletes it in one request and handles every record in it, in order. Windows that can
// receive carry the property kCopyDataReceiverAtom; on any other window a send replaces the
// property instead of appending to it, so at most one unread message is ever left there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duvo3 {

inline constexpr const char* kCopyDataAtom = "_DUVO3_COPYDATA";
inline constexpr const char* kCopyDataReceiverAtom = "_DUVO3_COPYDATA_RECEIVER";

// dwData of the AppCopyData record, the one format the system's programs send each other.
inline constexpr std::uint32_t kAppCopyDataTag = 1;

struct CopyDataMessage {
  std::uint32_t dwData = 0;
  // The bytes as sent (for AppCopyData the text and its NUL).
  std::string data;
};

// A record: dwData and the byte count, each four bytes little-endian, then the bytes.
std::string EncodeCopyDataRecord(const CopyDataMessage& message);
// Every record of a property value. A record whose count runs past the end keeps the bytes
// that are there; fewer than eight bytes left end the list.
std::vector<CopyDataMessage> DecodeCopyDataRecords(const std::string& property);

// The AppCopyData payload of a text: the text up to its first NUL, then one NUL.
std::string AppCopyDataBytes(const std::string& text);
// What a receiver reads from the bytes: the text up to the first NUL, never past the end.
std::string CopyDataText(const std::string& data);

}  // namespace duvo3
