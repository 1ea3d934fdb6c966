#include "host/common/browser_helpers.h"

#include <glib.h>

#include <cstdio>
#include <ctime>

#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDeltaSeconds = 11644473600LL;
constexpr std::int64_t kMicrosPerSecond = 1000000;

// A JSON string literal, which is also a JavaScript string literal.
std::string ScriptLiteral(const std::string& text) {
  static const Json::StreamWriterBuilder builder = [] {
    Json::StreamWriterBuilder settings;
    settings["indentation"] = "";
    return settings;
  }();
  return Json::writeString(builder, Json::Value(text));
}

// Runs `s` as a classic script of window `w`: an indirect eval in that window's global scope.
constexpr const char* kFocusedFrameRunner =
    "(function(s){var w=window;for(;;){var e=w.document.activeElement;"
    "if(!e||!e.contentWindow)break;try{e.contentWindow.document;w=e.contentWindow;}"
    "catch(x){break;}}w.eval(s);})";

}  // namespace

std::string FormatCefTime(const EngineTime& time) {
  std::tm fields{};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.dayOfMonth;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  // timegm normalises out-of-range fields, so a bad month still has a count and shows as
  // "Invalid" in its place rather than making the whole time unspecified. A record without a
  // year or a day (the engine's empty time) has no calendar count.
  const std::time_t count = time.year < 1 || time.dayOfMonth < 1 ? 0 : timegm(&fields);
  if (count == 0) return kTimeUnspecified;
  const std::string month =
      time.month >= 1 && time.month <= 12 ? kMonthNames[time.month - 1] : kTimeInvalid;
  char clock[32];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return month + " " + std::to_string(time.dayOfMonth) + ", " + std::to_string(time.year) + " " +
         clock;
}

std::string BaseTimeToText(std::int64_t microsecondsSince1601) {
  // Floor division, so that times before 1970 keep their second.
  std::int64_t seconds = microsecondsSince1601 / kMicrosPerSecond;
  if (microsecondsSince1601 % kMicrosPerSecond < 0) --seconds;
  const std::time_t unixSeconds = static_cast<std::time_t>(seconds - kEpochDeltaSeconds);
  std::tm fields{};
  if (gmtime_r(&unixSeconds, &fields) == nullptr) return kTimeInvalid;
  EngineTime time;
  time.year = fields.tm_year + 1900;
  time.month = fields.tm_mon + 1;
  time.dayOfWeek = fields.tm_wday;
  time.dayOfMonth = fields.tm_mday;
  time.hour = fields.tm_hour;
  time.minute = fields.tm_min;
  time.second = fields.tm_sec;
  return FormatCefTime(time);
}

std::string BinaryValueToText(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return kNoBinaryValue;
  return TakeGChar(g_base64_encode(bytes->data(), bytes->size()));
}

bool IsSafeHeader(const std::string& name, const std::string& value) {
  auto clean = [](const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
  };
  return !name.empty() && clean(name) && clean(value);
}

void JsonToHeaderMap(const Json::Value& headers, HeaderList& request) {
  if (!headers.isObject() || headers.empty()) return;
  try {
    HeaderList merged = request;
    for (const std::string& name : headers.getMemberNames()) {
      const std::string value = JsonToText(headers[name]);
      if (!IsSafeHeader(name, value)) continue;
      bool replaced = false;
      for (auto& header : merged) {
        if (header.first == name) {
          header.second = value;
          replaced = true;
          break;
        }
      }
      if (!replaced) merged.emplace_back(name, value);
    }
    request = std::move(merged);
  } catch (...) {
    // The request goes out as it was.
    LogCallbackFailure("HeaderMap", CurrentExceptionText());
  }
}

std::string FrameScript(const ScriptFrameChoice& frame, const std::string& script) {
  switch (frame.kind) {
    case ScriptFrameChoice::Kind::kMain:
      return script;
    case ScriptFrameChoice::Kind::kFocused:
      return std::string(kFocusedFrameRunner) + "(" + ScriptLiteral(script) + ");";
    case ScriptFrameChoice::Kind::kNamed:
    case ScriptFrameChoice::Kind::kIdentified:
      return {};
  }
  return {};
}

}  // namespace duvo3
