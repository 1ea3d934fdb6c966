#include "services/browser/tray_action.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "host/browser/event_sender.h"
#include "lib/base/json_members.h"
#include "lib/base/text.h"
#include "services/browser/tray_backend_gtk.h"
#include "services/common/tray_protocol.h"

namespace duvo3 {

namespace {

class SteadyTrayClock : public TrayClock {
 public:
  std::chrono::milliseconds Now() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
};

SteadyTrayClock& SteadyClock() {
  static SteadyTrayClock clock;
  return clock;
}

// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte that starts none,
// so that a malformed byte is one character.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string ClampTrayText(std::string text, std::size_t maxChars) {
  Trim(text);
  std::size_t end = 0;
  for (std::size_t chars = 0; end < text.size() && chars < maxChars; ++chars) {
    std::size_t next = end + SequenceLength(static_cast<unsigned char>(text[end]));
    // A sequence cut short by the end of the text or by a byte that does not continue it
    // counts as one character of its lead byte alone.
    for (std::size_t i = end + 1; i < next; ++i) {
      if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        next = end + 1;
        break;
      }
    }
    end = next;
  }
  text.resize(end);
  return text;
}

TrayAction::TrayAction(std::string name, bool isShell) : name_(std::move(name)) {
  if (isShell) return;
  isIconWindow_ = true;
  backend_ = MakeGtkTrayBackend();
  clock_ = &SteadyClock();
  listeners_ = &Listeners();
  post_ = PostToListener;
  backend_->SetEvents(this);
}

TrayAction::TrayAction(std::string name, TrayDeps deps)
    : name_(std::move(name)),
      isIconWindow_(true),
      backend_(deps.backend ? std::move(deps.backend) : MakeGtkTrayBackend()),
      clock_(deps.clock ? deps.clock : &SteadyClock()),
      listeners_(deps.listeners ? deps.listeners : &Listeners()),
      post_(deps.post ? std::move(deps.post) : TrayPost(PostToListener)) {
  backend_->SetEvents(this);
}

TrayAction::~TrayAction() {
  if (!isIconWindow_) return;
  KillTimer();
  frames_.clear();
  if (placed_) backend_->Remove();
  shown_.reset();
  icons_.clear();
  menuCallbacks_.clear();
  listeners_->RemoveObject(Address());
}

ObjectAddress TrayAction::Address() const { return {ObjectKind::kTray, name_, {}}; }

bool TrayAction::ShowImage(const TrayImageRef& image) {
  shown_ = image;
  return placed_ && backend_->Show(image.get());
}

bool TrayAction::ShowActive() {
  return activeIndex_ > -1 && ActiveIcon(activeIndex_);
}

bool TrayAction::Show() {
  if (!isIconWindow_ || icons_.empty()) return false;
  return placed_ && backend_->Show(shown_.get());
}

bool TrayAction::Hide() {
  if (!isIconWindow_) return false;
  return placed_ && backend_->Hide();
}

bool TrayAction::AddIcon(const std::string& path) {
  if (!isIconWindow_ || path.empty()) return false;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return false;
  icons_.push_back(backend_->LoadImage(path));
  activeIndex_ = static_cast<int>(icons_.size()) - 1;
  shown_ = icons_.back();
  // Only a tray whose icon is not in the system tray yet takes the new image at once; the
  // others show it at the next show, activation, tick or removal.
  if (placed_) return false;
  placed_ = backend_->Place(shown_.get());
  return placed_;
}

bool TrayAction::RemoveIcon(int index) {
  if (!isIconWindow_) return false;
  const auto position = static_cast<unsigned>(index);
  if (position >= icons_.size()) {
    if (!icons_.empty()) {
      activeIndex_ = 0;
      return ActiveIcon(0);
    }
    activeIndex_ = -1;
    const bool removed = placed_ && backend_->Remove();
    placed_ = false;
    return removed;
  }
  activeIndex_ = index == 0 ? 0 : index - 1;
  if (icons_.size() == 1) {
    icons_.clear();
    activeIndex_ = -1;
    shown_.reset();
    const bool removed = placed_ && backend_->Remove();
    placed_ = false;
    return removed;
  }
  icons_.erase(icons_.begin() + index);
  return ShowImage(icons_[static_cast<std::size_t>(activeIndex_)]);
}

bool TrayAction::ActiveIcon(int index) {
  if (!isIconWindow_) return false;
  if (static_cast<unsigned>(index) < icons_.size()) {
    activeIndex_ = index;
  } else if (!icons_.empty()) {
    activeIndex_ = 0;
  } else {
    activeIndex_ = -1;
    return false;
  }
  return ShowImage(icons_[static_cast<std::size_t>(activeIndex_)]);
}

bool TrayAction::FlashIcon(int index, int seconds) {
  if (!isIconWindow_) return false;
  frames_.clear();
  if (icons_.empty()) return false;
  const auto position = static_cast<unsigned>(index);
  frames_.push_back(position < icons_.size() ? icons_[position] : icons_.back());
  return StartIconAnimation(seconds);
}

bool TrayAction::CycleIcons(int seconds) {
  if (!isIconWindow_) return false;
  frames_ = icons_;
  return StartIconAnimation(seconds);
}

void TrayAction::KillTimer() {
  if (!timerRunning_) return;
  backend_->StopTimer();
  timerRunning_ = false;
}

bool TrayAction::StartIconAnimation(int seconds) {
  KillTimer();
  ShowActive();
  if (seconds == 0) return true;
  frameIndex_ = -1;
  animationStart_ = clock_->Now();
  animationSeconds_ = seconds;
  timerRunning_ = backend_->StartTimer(kTrayAnimationIntervalMs);
  return timerRunning_;
}

void TrayAction::OnTimer() {
  if (!timerRunning_) return;
  const double elapsed =
      std::round(static_cast<double>((clock_->Now() - animationStart_).count()) / 1000.0);
  if (animationSeconds_ > 0 && elapsed > animationSeconds_) {
    KillTimer();
    ShowActive();
    frames_.clear();
    return;
  }
  if (frames_.empty()) {
    KillTimer();
    ShowActive();
    return;
  }
  ++frameIndex_;
  if (frameIndex_ >= static_cast<int>(frames_.size())) {
    frameIndex_ = -1;
    ShowImage(nullptr);
  } else {
    ShowImage(frames_[static_cast<std::size_t>(frameIndex_)]);
  }
}

bool TrayAction::Stop() {
  if (!isIconWindow_) return false;
  KillTimer();
  ShowActive();
  return true;
}

bool TrayAction::ShowBalloon(std::uint32_t timeoutMs, std::uint32_t flags, const std::string& text,
                             const std::string& title) {
  if (!isIconWindow_ || !placed_) return false;
  TrayBalloon balloon;
  balloon.text = ClampTrayText(RepairUtf8(text), kTrayBalloonTextMaxChars);
  balloon.title = ClampTrayText(RepairUtf8(title), kTrayBalloonTitleMaxChars);
  balloon.timeoutMs = std::clamp(timeoutMs, kTrayBalloonMinTimeoutMs, kTrayBalloonMaxTimeoutMs);
  balloon.flags = flags;
  // A balloon without text is none: it only takes away the one on show.
  if (balloon.text.empty()) {
    backend_->CloseBalloon();
    return true;
  }
  return backend_->ShowBalloon(balloon);
}

int TrayAction::NewCommandId() const {
  // The lowest free id from the first: 9 + n for the n-th item while none was deleted.
  int id = kTrayFirstCommandId;
  for (bool taken = true; taken; ) {
    taken = false;
    for (const auto& [item, itemId] : menuItemIds_) {
      if (itemId == id) {
        taken = true;
        ++id;
        break;
      }
    }
  }
  return id;
}

bool TrayAction::AddMenuItem(const std::string& item, const std::string& caption) {
  return AppendMenuItem(item, caption, std::nullopt);
}

bool TrayAction::AddMenuItem(int browserId, const std::string& item, const std::string& caption) {
  return AppendMenuItem(item, caption, browserId);
}

bool TrayAction::AppendMenuItem(const std::string& item, const std::string& caption,
                                std::optional<int> browserId) {
  if (!isIconWindow_ || menuItemIds_.contains(item)) return false;
  const int id = NewCommandId();
  menuItemIds_[item] = id;
  // The callback stays registered even when the toolkit refuses the item.
  if (browserId) menuCallbacks_[id] = {item, *browserId};
  return backend_->AppendMenuItem(id, RepairUtf8(caption));
}

bool TrayAction::DelMenuItem(const std::string& item) {
  if (!isIconWindow_) return false;
  const auto found = menuItemIds_.find(item);
  if (found == menuItemIds_.end()) return false;
  const int id = found->second;
  menuItemIds_.erase(found);
  menuCallbacks_.erase(id);
  return backend_->DeleteMenuItem(id);
}

bool TrayAction::SetMenuItem(const std::string& item, const Json::Value& options) {
  if (!isIconWindow_) return false;
  const auto found = menuItemIds_.find(item);
  if (found == menuItemIds_.end()) return false;
  // The members are read as the other option records are: a number is a flag too (0 greys the
  // item), and a caption that is no text keeps the caption.
  const std::string caption =
      RepairUtf8(JsonGetString(options, kTrayMenuOptionCaption, "", OnRejected::kFallback));
  bool ok = true;
  if (!caption.empty()) ok = backend_->SetMenuItemCaption(found->second, caption);
  const bool enable = JsonGetBool(options, kTrayMenuOptionEnabled, true, OnRejected::kFallback);
  return backend_->SetMenuItemEnabled(found->second, enable) && ok;
}

bool TrayAction::SetMenuItemCallBack(int browserId, const std::string& item) {
  if (!isIconWindow_) return false;
  const auto found = menuItemIds_.find(item);
  if (found == menuItemIds_.end()) return false;
  menuCallbacks_[found->second] = {item, browserId};
  return true;
}

bool TrayAction::AddListener(int browserId, const std::string& event) {
  if (!isIconWindow_) return false;
  listeners_->Set(Address(), event, browserId, 0);
  return true;
}

void TrayAction::RemoveListener(const std::string& event) {
  if (!isIconWindow_) return;
  listeners_->Remove(Address(), event);
}

void TrayAction::Post(const Listener& listener, const std::string& event, const Json::Value& items) {
  std::optional<ObjectMessage> message = CheckedEventMessage(TrayEventSchemas(), Address(), event, items);
  if (message) post_(listener, *message);
}

void TrayAction::SendEvent(const std::string& event) {
  const Listener listener = listeners_->Find(Address(), event);
  if (!listener.exists()) return;
  Post(listener, event, EventItems({}));
}

void TrayAction::OnDoubleClick() { SendEvent(kTrayEventDblClick); }

void TrayAction::OnBalloonClick() { SendEvent(kTrayEventBalloonClick); }

void TrayAction::OnRightClick() { backend_->PopupMenu(); }

void TrayAction::OnMenuChoice(int commandId) {
  const auto found = menuCallbacks_.find(commandId);
  if (found == menuCallbacks_.end()) return;
  const auto& [item, browserId] = found->second;
  Post(Listener{browserId, 0}, kTrayMenuCallBackMessage, EventItems({item}));
}

}  // namespace duvo3
