// A tray's messages, for both processes.
//
// The list below shows where each item of a request travels; the request rows (TrayRequests())
// name the items, give their kinds and say who answers, and both processes use them.
//
// Messages from a tray's script object to the browser process: kind "tray", [2] the tray's
// name, the operation's own items from [3]. Nobody waits except "IconIndex" (3000 ms).
//
//   "Show", "Hide", "Stop"     -
//   "AddIcon"                  [3] icon file path
//   "RemoveIcon"               [3] index (int)
//   "ActiveIcon"               [3] index (int)
//   "FlashIcon"                [3] index (int), [4] seconds (int)
//   "CycleIcons"               [3] seconds (int)
//   "ShowBalloon"              as many as the script passed of [3] text, [4] timeout in ms
//                              (int), [5] title, [6] flags (int); none: nothing is shown
//   "AddMenuItem"              [3] item, [4] caption, and with a callback [5] tray name + "_"
//                              + item (the item's key among the page's listeners)
//   "DelMenuItem"              [3] item
//   "SetMenuItem"              [3] item, [4] JSON text of the options {"caption", "enabled"}
//   "SetMenuItemCallBack"      [3] item
//   "AddListener"              [3] event name
//   "RemoveListener"           [3] event name
//   "IconIndex" (waits)        answer {"data": the active icon's index, -1 for none}
//
// Messages from the browser process to the web process of the browser that registered, kind
// "tray", not waiting: "Callback_" + event, [2] the tray's name, the event's items from [3]
// (TrayEventSchemas).
#pragma once

#include <span>
#include <vector>

#include "lib/messaging/event_schema.h"
#include "lib/messaging/request_schema.h"

namespace duvo3 {

inline constexpr const char* kTrayShowMessage = "Show";
inline constexpr const char* kTrayHideMessage = "Hide";
inline constexpr const char* kTrayAddIconMessage = "AddIcon";
inline constexpr const char* kTrayRemoveIconMessage = "RemoveIcon";
inline constexpr const char* kTrayActiveIconMessage = "ActiveIcon";
inline constexpr const char* kTrayCycleIconsMessage = "CycleIcons";
inline constexpr const char* kTrayFlashIconMessage = "FlashIcon";
inline constexpr const char* kTrayStopMessage = "Stop";
inline constexpr const char* kTrayShowBalloonMessage = "ShowBalloon";
inline constexpr const char* kTrayAddMenuItemMessage = "AddMenuItem";
inline constexpr const char* kTrayDelMenuItemMessage = "DelMenuItem";
inline constexpr const char* kTraySetMenuItemMessage = "SetMenuItem";
inline constexpr const char* kTraySetMenuItemCallBackMessage = "SetMenuItemCallBack";
inline constexpr const char* kTrayAddListenerMessage = "AddListener";
inline constexpr const char* kTrayRemoveListenerMessage = "RemoveListener";
inline constexpr const char* kTrayIconIndexMessage = "IconIndex";

// The events the tray raises, and the event of a chosen menu item.
inline constexpr const char* kTrayEventDblClick = "OnDblClick";
inline constexpr const char* kTrayEventBalloonClick = "OnBalloonClick";
inline constexpr const char* kTrayMenuCallBackMessage = "MenuCallBack";

// Every tray event: its items from [3] and what the function it calls gets.
//   OnDblClick, OnBalloonClick   []       -> the listener gets the tray's object
//   MenuCallBack                 [item]   -> the callback kept under the chosen item gets the
//                                            item's name alone
inline std::span<const EventSchema> TrayEventSchemas() {
  static const std::vector<EventSchema> schemas = {
      {kTrayEventDblClick, {}, {}},
      {kTrayEventBalloonClick, {}, {}},
      {kTrayMenuCallBackMessage, {EventItem::kText}, {0}, {0}, false},
  };
  return schemas;
}

// "IconIndex" waits this long for its answer; events are posted with the same time-out.
inline constexpr int kTrayCallTimeoutMs = 3000;
// The balloon's time-out when the script gave only a text.
inline constexpr int kTrayDefaultBalloonTimeoutMs = 15000;
// Separates the tray's name from an item or event name in the page's listener keys.
inline constexpr const char* kTrayKeySeparator = "_";

// The options of "SetMenuItem".
inline constexpr const char* kTrayMenuOptionCaption = "caption";
inline constexpr const char* kTrayMenuOptionEnabled = "enabled";

// The answer member of "IconIndex".
inline constexpr const char* kTrayReplyData = "data";

// Every message of a tray's object to the browser process: its items by name and how a
// waiting caller is answered.
inline std::span<const RequestSchema> TrayRequests() {
  using I = RequestItem;
  constexpr ReplyRule kNone = ReplyRule::kNoReply;
  static const std::vector<RequestSchema> rows = {
      {kTrayShowMessage, kNone, {}},
      {kTrayHideMessage, kNone, {}},
      {kTrayAddIconMessage, kNone, {{"path", I::kText}}},
      {kTrayRemoveIconMessage, kNone, {{"index", I::kInt}}},
      {kTrayActiveIconMessage, kNone, {{"index", I::kInt}}},
      {kTrayCycleIconsMessage, kNone, {{"seconds", I::kInt}}},
      {kTrayFlashIconMessage, kNone, {{"index", I::kInt}, {"seconds", I::kInt}}},
      {kTrayStopMessage, kNone, {}},
      // As many as the script passed; none: nothing is shown.
      {kTrayShowBalloonMessage,
       kNone,
       {{"text", I::kText}, {"timeout", I::kInt}, {"title", I::kText}, {"flags", I::kInt}},
       4},
      // With a callback, its key among the page's listeners.
      {kTrayAddMenuItemMessage, kNone, {{"item", I::kText}, {"caption", I::kText}, {"callbackKey", I::kText}}, 1},
      {kTrayDelMenuItemMessage, kNone, {{"item", I::kText}}},
      {kTraySetMenuItemMessage, kNone, {{"item", I::kText}, {"options", I::kJsonText}}},
      {kTraySetMenuItemCallBackMessage, kNone, {{"item", I::kText}}},
      {kTrayAddListenerMessage, kNone, {{"event", I::kText}}},
      {kTrayRemoveListenerMessage, kNone, {{"event", I::kText}}},
      {kTrayIconIndexMessage, ReplyRule::kAnsweredNow, {}},
  };
  return rows;
}

}  // namespace duvo3
