// The one shape of every message between the host and a web process.
//
// Name: a script method's name with its first letter upper-cased ("getCookie" -> "GetCookie"),
// "Callback_" + event name (an event for a script listener), "Continue_" + event name (a
// listener's decision), or a fixed name of its own.
//
// Argument list, by object kind:
//   [0] kind  [1] waits  [2]          [3]           then
//   "app"     bool       1st argument 2nd argument  further arguments
//   "win"     bool       window name  1st argument  further arguments
//   "page"    bool       page name    window name   arguments from [4]
//   "iepage"  bool       IE page name window name   arguments from [4]
//   "tray"    bool       tray name    1st argument  further arguments
//
// On the wire (the engine's user message) the parameters are the argument list as one JSON
// array text and the call's sequence number: GVariant type "(st)". A waiting call gets a
// sequence number of its own; its answer goes to the caller's call slot for that number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <json/json.h>

#include "lib/messaging/object_kind.h"

namespace duvo3 {

inline constexpr const char* kCallbackPrefix = "Callback_";
inline constexpr const char* kContinuePrefix = "Continue_";

// GVariant type of the wire parameters: (argument list JSON text, sequence number).
inline constexpr const char* kObjectMessageParameterType = "(st)";

struct ObjectMessage {
  std::string name;
  Json::Value arguments{Json::arrayValue};
  // Non-zero for a waiting call: tells its answer from the answers to other calls.
  std::uint64_t sequence = 0;

  // The message `name` to the object at `address`: [0] kind, [1] waits, then the address
  // ([2] name, and [3] window for pages); a waiting message gets a new sequence number.
  static ObjectMessage To(const ObjectAddress& address, std::string name, bool wait);
  // Builders for each kind, the same as To.
  static ObjectMessage ForApp(std::string name, bool wait);
  static ObjectMessage ForWin(std::string name, bool wait, const std::string& winName);
  static ObjectMessage ForPage(std::string name, bool wait, const std::string& pageName,
                               const std::string& winName);
  static ObjectMessage ForIePage(std::string name, bool wait, const std::string& iePageName,
                                const std::string& winName);
  static ObjectMessage ForTray(std::string name, bool wait, const std::string& trayName);

  // The object the message addresses; nothing when [0] is no kind word.
  std::optional<ObjectAddress> Address() const;

  // Appends the next of the operation's own arguments.
  ObjectMessage& Add(const Json::Value& argument);

  // Readers; they give null/empty/false where the list is too short or of another type.
  std::string Kind() const;
  bool Waits() const;
  // The addressed object ([2]) for every kind but "app", which is addressed by AppName.
  std::string ObjectName() const;
  // The window ([3]) of a page or IE page; empty for the other kinds.
  std::string WindowName() const;
  // Index of the operation's first own argument: 2 for "app", 4 for pages, 3 otherwise.
  Json::ArrayIndex FirstArgumentIndex() const;
  // The operation's own argument `n` (0 is the first).
  const Json::Value& Argument(Json::ArrayIndex n) const;

  // Wire form of the argument list.
  std::string ArgumentsText() const;
  // Null when the text is not a JSON array.
  static std::optional<ObjectMessage> FromWire(std::string name, const std::string& argumentsText,
                                               std::uint64_t sequence);
};

// "getCookie" -> "GetCookie".
std::string MethodMessageName(const std::string& methodName);
// "Callback_" + event and "Continue_" + event.
std::string CallbackMessageName(const std::string& eventName);
std::string ContinueMessageName(const std::string& eventName);

// A new sequence number for a waiting call, never 0 and not reused by a later run of the
// process that might inherit the same browser id.
std::uint64_t NextCallSequence();

}  // namespace duvo3
