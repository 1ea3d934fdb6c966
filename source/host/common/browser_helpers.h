// Small services around the browser engine: the texts of a server certificate's fields, the
// merge of an object's extra request headers into a request's header list and the script
// that reaches a frame of a page.
//
// Pure functions: the engine adapters (header_map_soup.h) and the certificate-error senders
// call them, and the tests call them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

namespace duvo3 {

inline constexpr const char* kTimeUnspecified = "Unspecified";
inline constexpr const char* kTimeInvalid = "Invalid";
// What a certificate field without a value shows.
inline constexpr const char* kNoBinaryValue = "&nbsp;";

// A broken-down UTC time as the engine reports it (month 1 to 12).
struct EngineTime {
  int year = 0;
  int month = 0;
  int dayOfWeek = 0;
  int dayOfMonth = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// "March 5, 2024 07:08:09"; "Unspecified" when the time is the calendar count 0; a month out
// of range reads "Invalid" in its place.
std::string FormatCefTime(const EngineTime& time);

// The engine's base time: microseconds since 1601-01-01 00:00:00 UTC. "Invalid" when it has
// no calendar form, otherwise FormatCefTime of it.
std::string BaseTimeToText(std::int64_t microsecondsSince1601);

// Base64 of every byte; "&nbsp;" for no value.
std::string BinaryValueToText(const std::optional<std::vector<std::uint8_t>>& bytes);

// A request's headers in their order; names compare exactly, with case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A header whose name or value holds CR, LF or NUL would split the request: refused.
bool IsSafeHeader(const std::string& name, const std::string& value);

// Merges the members of a JSON object into the headers: each member's text (JsonToText)
// replaces the value of the first header of exactly that name, or is appended. Anything but
// an object with members leaves the list unchanged, and so does any failure: the list is
// written only once every member has been merged. Unsafe members are skipped.
void JsonToHeaderMap(const Json::Value& headers, HeaderList& request);

// Which frame of a browser runs a script.
struct ScriptFrameChoice {
  enum class Kind { kMain, kNamed, kIdentified, kFocused };
  Kind kind = Kind::kMain;
  std::string name;        // kNamed
  std::string identifier;  // kIdentified

  bool operator==(const ScriptFrameChoice&) const = default;
};

// The script that, evaluated in the main frame, runs `script` in the chosen frame: the
// script itself for the main frame; for the focused frame a runner that follows the focus
// down through the frames of the main frame's origin. Empty for a frame by name or
// identifier, which only the web process, which has every frame's own context, can find.
std::string FrameScript(const ScriptFrameChoice& frame, const std::string& script);

}  // namespace duvo3
