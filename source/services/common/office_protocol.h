// The line protocol between a workbook (XlsFile, in the web process) and its office helper
// (duvo3-office, one process per open workbook). The helper's standard input and output are
// one end of a socket pair; each request and each answer is one line of compact JSON.
//
// Requests, {"op": name, ...}:
//   "open"    "path" (absolute, in the file system's encoding), "exists" (bool): opens the file,
//             or starts a new workbook that "close" saves as the path
//   "used"    -; answers "first" and "last", each [row, column] (1-based), of the active
//             sheet's used area
//   "write"   "range" (text such as "B2:E4"), "cells" (rows of numbers, texts and booleans,
//             exactly the range's shape)
//   "read"    "range"; answers "cells": rows of cells, each {"n": number}, {"s": text},
//             {"b": bool}, {"d": date serial (days since 1899-12-30)} or null (anything else)
//   "select"  "index" (1 is the first sheet): makes that sheet the active one
//   "close"   "saveAs" (bool): saves in place, or as the opened path in the 97-2003 format,
//             closes the workbook, ends the office and then the helper itself
// End of input: the helper closes the workbook without saving, ends the office and exits.
//
// Answers: {"ok": true, ...} or {"ok": false, ...} with either "fault" (the office cannot be
// used: kFaultNoOffice, kFaultOfficeStart) or "member" and "code" (the automation member that
// failed and its error code, which the client turns into the wrapper's text).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <json/json.h>

namespace duvo3::office {

inline constexpr const char* kOp = "op";
inline constexpr const char* kOpOpen = "open";
inline constexpr const char* kOpUsed = "used";
inline constexpr const char* kOpWrite = "write";
inline constexpr const char* kOpRead = "read";
inline constexpr const char* kOpSelect = "select";
inline constexpr const char* kOpClose = "close";

inline constexpr const char* kPath = "path";
inline constexpr const char* kExists = "exists";
inline constexpr const char* kRange = "range";
inline constexpr const char* kCells = "cells";
inline constexpr const char* kIndex = "index";
inline constexpr const char* kSaveAs = "saveAs";
inline constexpr const char* kFirst = "first";
inline constexpr const char* kLast = "last";

inline constexpr const char* kOk = "ok";
inline constexpr const char* kFault = "fault";
inline constexpr const char* kMember = "member";
inline constexpr const char* kCode = "code";

// The kinds of a read cell.
inline constexpr const char* kNumberCell = "n";
inline constexpr const char* kTextCell = "s";
inline constexpr const char* kBoolCell = "b";
inline constexpr const char* kDateCell = "d";

// No office is installed; the office could not be started or reached.
inline constexpr const char* kFaultNoOffice = "no-office";
inline constexpr const char* kFaultOfficeStart = "office-start";

// The automation members a request may fail in, and the error codes the automation server
// gives for them.
inline constexpr const char* kMemberOpen = "Open";
inline constexpr const char* kMemberAdd = "Add";
inline constexpr const char* kMemberRange = "Range";
inline constexpr const char* kMemberValue = "Value";
inline constexpr const char* kMemberItem = "Item";
inline constexpr const char* kMemberSave = "Save";
inline constexpr const char* kMemberSaveAs = "SaveAs";
inline constexpr const char* kMemberUsedRange = "UsedRange";
inline constexpr std::uint32_t kCodeException = 0x80020009;  // the member raised an error
inline constexpr std::uint32_t kCodeBadIndex = 0x8002000B;   // no such item
inline constexpr std::uint32_t kCodeRangeFailed = 0x800A03EC;  // the server refused the call

// The helper's exit status when it cannot run at all (its libraries are missing): the
// loader's status for a program it cannot start.
inline constexpr int kExitCannotRun = 127;

// A request or an answer as one line of compact JSON, with its line end.
inline std::string EncodeLine(const Json::Value& message) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, message) + "\n";
}

// A line without its line end as a request or an answer; nothing unless it is a JSON object.
inline std::optional<Json::Value> DecodeLine(const std::string& line) {
  Json::Value message;
  std::string errors;
  const std::unique_ptr<Json::CharReader> parser(Json::CharReaderBuilder().newCharReader());
  if (!parser->parse(line.data(), line.data() + line.size(), &message, &errors) || !message.isObject()) {
    return std::nullopt;
  }
  return message;
}

}  // namespace duvo3::office
