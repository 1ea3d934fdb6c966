/*
 * Builds and reads the argument list of a process message. The list is a JSON array: item 0 is the
 * kind word and item 1 whether the sender waits. Then come the object's name (none for the
 * application) and, for pages and IE pages, their window's name, followed by the call's own
 * arguments. Builders append in that order, and readers index it through Item, which gives null
 * for any missing item.
 */
#include "lib/messaging/object_message.h"

#include <atomic>
#include <chrono>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Only a waiting message draws a number from NextCallSequence.
ObjectMessage Make(std::string name, const char* kind, bool wait) {
  ObjectMessage message;
  message.name = std::move(name);
  message.arguments.append(kind);
  message.arguments.append(wait);
  if (wait) message.sequence = NextCallSequence();
  return message;
}

bool IsPageKind(const std::string& kind) {
  return kind == kObjectKindPage || kind == kObjectKindIePage;
}

// A non-array or an index past the end yields a static null, so a short or malformed list reads as
// null items instead of going out of range.
const Json::Value& Item(const Json::Value& list, Json::ArrayIndex index) {
  static const Json::Value kNull;
  return list.isArray() && index < list.size() ? list[index] : kNull;
}

}  // namespace

// The counter is atomic, so threads never share a number, and "| 1u" keeps the first one from
// being 0. For example, a clock reading of 1000 µs gives 1001, then 1002.
std::uint64_t NextCallSequence() {
  // Starts at the wall clock in microseconds: a web process that replaces a crashed one
  // begins far beyond any number the old one used.
  static std::atomic<std::uint64_t> next{static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count()) | 1u};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The same layout as the For* builders; KindWord throws here for a kind never added.
ObjectMessage ObjectMessage::To(const ObjectAddress& address, std::string name, bool wait) {
  ObjectMessage message = Make(std::move(name), KindWord(address.kind), wait);
  if (address.kind == ObjectKind::kApp) return message;
  message.arguments.append(address.name);
  if (AddressedWithWindow(address.kind)) message.arguments.append(address.winName);
  return message;
}

// Nothing for an unknown kind word. Missing or non-string name items become empty strings.
std::optional<ObjectAddress> ObjectMessage::Address() const {
  const std::optional<ObjectKind> kind = KindFromWord(Kind());
  if (!kind) return std::nullopt;
  ObjectAddress address;
  address.kind = *kind;
  address.name = ObjectName();
  address.winName = WindowName();
  return address;
}

ObjectMessage ObjectMessage::ForApp(std::string name, bool wait) {
  return Make(std::move(name), kObjectKindApp, wait);
}

ObjectMessage ObjectMessage::ForWin(std::string name, bool wait, const std::string& winName) {
  ObjectMessage message = Make(std::move(name), kObjectKindWin, wait);
  message.arguments.append(winName);
  return message;
}

ObjectMessage ObjectMessage::ForPage(std::string name, bool wait, const std::string& pageName,
                                     const std::string& winName) {
  ObjectMessage message = Make(std::move(name), kObjectKindPage, wait);
  message.arguments.append(pageName);
  message.arguments.append(winName);
  return message;
}

ObjectMessage ObjectMessage::ForIePage(std::string name, bool wait, const std::string& iePageName,
                                       const std::string& winName) {
  ObjectMessage message = Make(std::move(name), kObjectKindIePage, wait);
  message.arguments.append(iePageName);
  message.arguments.append(winName);
  return message;
}

ObjectMessage ObjectMessage::ForTray(std::string name, bool wait, const std::string& trayName) {
  ObjectMessage message = Make(std::move(name), kObjectKindTray, wait);
  message.arguments.append(trayName);
  return message;
}

ObjectMessage& ObjectMessage::Add(const Json::Value& argument) {
  arguments.append(argument);
  return *this;
}

// Empty when item 0 is missing or not a string; an empty kind matches no word.
std::string ObjectMessage::Kind() const {
  const Json::Value& kind = Item(arguments, 0);
  return kind.isString() ? kind.asString() : std::string();
}

// Only a JSON true counts: 1 or "true" do not.
bool ObjectMessage::Waits() const {
  const Json::Value& wait = Item(arguments, 1);
  return wait.isBool() && wait.asBool();
}

std::string ObjectMessage::ObjectName() const {
  if (Kind() == kObjectKindApp) return std::string();
  const Json::Value& name = Item(arguments, 2);
  return name.isString() ? name.asString() : std::string();
}

std::string ObjectMessage::WindowName() const {
  if (!IsPageKind(Kind())) return std::string();
  const Json::Value& name = Item(arguments, 3);
  return name.isString() ? name.asString() : std::string();
}

// For example, ["page", true, "p1", "w1", 5] has its first argument at 4, and ["app", false, 5] at
// 2. Any other kind, even an unknown one, is taken to have one name item.
Json::ArrayIndex ObjectMessage::FirstArgumentIndex() const {
  const std::string kind = Kind();
  if (kind == kObjectKindApp) return 2;
  return IsPageKind(kind) ? 4 : 3;
}

const Json::Value& ObjectMessage::Argument(Json::ArrayIndex n) const {
  return Item(arguments, FirstArgumentIndex() + n);
}

std::string ObjectMessage::ArgumentsText() const { return JsonToText(arguments); }

// A parse exception of any type, or JSON that is not an array, gives nothing instead of reaching
// the caller.
std::optional<ObjectMessage> ObjectMessage::FromWire(std::string name,
                                                     const std::string& argumentsText,
                                                     std::uint64_t sequence) {
  Json::Value arguments;
  try {
    arguments = ParseJsonText(argumentsText);
  } catch (...) {
    return std::nullopt;
  }
  if (!arguments.isArray()) return std::nullopt;
  ObjectMessage message;
  message.name = std::move(name);
  message.arguments = std::move(arguments);
  message.sequence = sequence;
  return message;
}

// Only an ASCII lower-case first letter changes: "close" becomes "Close", while "_x" and "" stay
// as they are.
std::string MethodMessageName(const std::string& methodName) {
  std::string name = methodName;
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  return name;
}

// Unlike MethodMessageName, the event name keeps its case.
std::string CallbackMessageName(const std::string& eventName) { return kCallbackPrefix + eventName; }

std::string ContinueMessageName(const std::string& eventName) { return kContinuePrefix + eventName; }

}  // namespace duvo3
