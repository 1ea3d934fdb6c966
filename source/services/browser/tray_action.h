// A tray of the application in the browser process: its icon in the system tray with a list
// of icons and the active one, an animation (flash one icon or cycle all of them) on a 500 ms
// timer, a balloon, a popup menu whose items report to the page that asked, and the events a
// double click and a balloon click raise.
//
// The toolkit stays behind TrayBackend (the real one: GtkStatusIcon, GtkMenu, gdk-pixbuf,
// libnotify) and the time behind TrayClock, so that the rules are tested on fakes. Every
// operation and every back-end report runs on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "host/browser/listeners.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// An icon image loaded from a file. The tray's icon list owns its images: removing an icon
// releases the image once no running animation still shows it.
class TrayImage {
 public:
  virtual ~TrayImage() = default;
};
using TrayImageRef = std::shared_ptr<const TrayImage>;

// The balloon as the back-end shows it: texts already trimmed and cut to their fields.
struct TrayBalloon {
  std::string text;
  std::string title;
  std::uint32_t timeoutMs = 0;
  // The low four bits choose the icon: 1 information, 2 warning, 3 error, others none.
  std::uint32_t flags = 0;
};

// What the tray's icon reports to its tray.
class TrayBackendEvents {
 public:
  virtual ~TrayBackendEvents() = default;
  virtual void OnDoubleClick() = 0;
  // Asks for the popup menu at the pointer.
  virtual void OnRightClick() = 0;
  // The popup menu closed: the command id chosen, 0 when it was dismissed.
  virtual void OnMenuChoice(int commandId) = 0;
  virtual void OnBalloonClick() = 0;
  virtual void OnTimer() = 0;
};

// One tray's toolkit. Every call that can fail reports success.
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  // Where the reports go; set once, before anything else.
  virtual void SetEvents(TrayBackendEvents* events) = 0;

  // Null when the file holds no loadable icon.
  virtual TrayImageRef LoadImage(const std::string& path) = 0;

  // The icon in the system tray. Place puts it there hidden with `image`; Show makes it
  // visible with `image` (null: a blank icon); Remove takes it out.
  virtual bool Place(const TrayImage* image) = 0;
  virtual bool Show(const TrayImage* image) = 0;
  virtual bool Hide() = 0;
  virtual bool Remove() = 0;

  // A desktop notification; false when it cannot be shown (no notification service). The
  // icon has one balloon: a new one takes the place of the last, and the balloon goes when
  // the icon leaves the system tray (Remove) or by CloseBalloon.
  virtual bool ShowBalloon(const TrayBalloon& balloon) = 0;
  virtual void CloseBalloon() = 0;

  // The popup menu, items in the order of appending.
  virtual bool AppendMenuItem(int commandId, const std::string& caption) = 0;
  virtual bool DeleteMenuItem(int commandId) = 0;
  virtual bool SetMenuItemCaption(int commandId, const std::string& caption) = 0;
  virtual bool SetMenuItemEnabled(int commandId, bool enabled) = 0;
  // Opens the menu at the pointer; the choice comes back through OnMenuChoice.
  virtual void PopupMenu() = 0;

  // A repeating timer reporting through OnTimer; starting again restarts it.
  virtual bool StartTimer(int intervalMs) = 0;
  virtual void StopTimer() = 0;
};

class TrayClock {
 public:
  virtual ~TrayClock() = default;
  virtual std::chrono::milliseconds Now() = 0;
};

// Posts a tray event to the frame of a listener.
using TrayPost = std::function<void(const Listener& listener, const ObjectMessage& message)>;

// What a tray works with; the defaults are the real ones of this process.
struct TrayDeps {
  std::unique_ptr<TrayBackend> backend;  // null: the real back-end
  TrayClock* clock = nullptr;            // null: the steady clock
  ListenerTable* listeners = nullptr;    // null: Listeners()
  TrayPost post;                         // empty: PostToListener
};

inline constexpr int kTrayAnimationIntervalMs = 500;
// The first command id of a tray's menu items.
inline constexpr int kTrayFirstCommandId = 10;
// The balloon's time-out is kept within these bounds.
inline constexpr std::uint32_t kTrayBalloonMinTimeoutMs = 10000;
inline constexpr std::uint32_t kTrayBalloonMaxTimeoutMs = 30000;
// The longest balloon text and title, in characters.
inline constexpr std::size_t kTrayBalloonTextMaxChars = 255;
inline constexpr std::size_t kTrayBalloonTitleMaxChars = 63;

// Trims the blanks (0x20) around `text` and keeps at most `maxChars` characters of it, never
// cutting a UTF-8 sequence.
std::string ClampTrayText(std::string text, std::size_t maxChars);

class TrayAction : private TrayBackendEvents {
 public:
  // A shell (isShell) has no icon, menu or timer, and its operations do nothing.
  TrayAction(std::string name, bool isShell);
  TrayAction(std::string name, TrayDeps deps);
  ~TrayAction() override;
  TrayAction(const TrayAction&) = delete;
  TrayAction& operator=(const TrayAction&) = delete;

  const std::string& name() const { return name_; }

  bool Show();
  bool Hide();
  bool AddIcon(const std::string& path);
  // Indexes are compared as unsigned numbers: a negative one is out of range.
  bool RemoveIcon(int index);
  bool ActiveIcon(int index);
  // False on a tray without icons.
  bool FlashIcon(int index, int seconds);
  bool CycleIcons(int seconds);
  bool Stop();
  bool ShowBalloon(std::uint32_t timeoutMs, std::uint32_t flags, const std::string& text,
                   const std::string& title);

  bool AddMenuItem(const std::string& item, const std::string& caption);
  // The same, and a choice of the item is reported to `browserId`'s page.
  bool AddMenuItem(int browserId, const std::string& item, const std::string& caption);
  bool DelMenuItem(const std::string& item);
  // `options`: {"caption": text, "enabled": bool}; null counts as {}.
  bool SetMenuItem(const std::string& item, const Json::Value& options);
  bool SetMenuItemCallBack(int browserId, const std::string& item);

  bool AddListener(int browserId, const std::string& event);
  void RemoveListener(const std::string& event);

  int IconIndex() const { return activeIndex_; }

 private:
  void OnDoubleClick() override;
  void OnRightClick() override;
  void OnMenuChoice(int commandId) override;
  void OnBalloonClick() override;
  void OnTimer() override;

  bool StartIconAnimation(int seconds);
  bool ShowImage(const TrayImageRef& image);
  bool ShowActive();
  void KillTimer();
  int NewCommandId() const;
  bool AppendMenuItem(const std::string& item, const std::string& caption,
                      std::optional<int> browserId);
  void SendEvent(const std::string& event);
  // Posts the event to the listener when its items fit the tray's schema of it.
  void Post(const Listener& listener, const std::string& event, const Json::Value& items);
  ObjectAddress Address() const;

  std::string name_;
  bool isIconWindow_ = false;
  std::unique_ptr<TrayBackend> backend_;
  TrayClock* clock_ = nullptr;
  ListenerTable* listeners_ = nullptr;
  TrayPost post_;

  bool placed_ = false;       // the icon is in the system tray
  TrayImageRef shown_;        // the image it has
  bool timerRunning_ = false;
  int activeIndex_ = -1;
  int frameIndex_ = -1;
  int animationSeconds_ = 0;
  std::chrono::milliseconds animationStart_{0};
  std::vector<TrayImageRef> icons_;
  std::vector<TrayImageRef> frames_;
  std::map<std::string, int> menuItemIds_;
  std::map<int, std::pair<std::string, int>> menuCallbacks_;  // id -> (item, browser id)
};

}  // namespace duvo3
