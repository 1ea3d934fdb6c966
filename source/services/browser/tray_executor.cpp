/*
 * Runs the "tray" messages of the browser process: each handler reads the message's items by the
 * names TrayRequests() gives and calls one TrayAction operation, and TrayMessageTable lists the
 * handlers by message name with their reply rules. BrowserTrays keeps the trays by name, makes
 * them through its TrayMaker and keeps the tray registry records in step. TrayExecutor finds the
 * tray by the message's object name and hands the message to a TableExecutor over the table.
 * InstallTrayOperations builds the shared BrowserTrays, registers it and the executor, and clears
 * the trays at shutdown.
 */
#include "services/browser/tray_executor.h"

#include <stdexcept>

#include "host/browser/browser_client.h"
#include "host/browser/main_window.h"
#include "host/browser/shutdown.h"
#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "lib/base/error.h"
#include "lib/base/text.h"
#include "services/common/tray_protocol.h"

namespace duvo3 {

namespace {

using Row = ExecutorRow<TrayAction>;

// Wraps the message so that its items are read by the names of the tray request schema.
RequestItems Items(const ObjectMessage& message) { return {TrayRequests(), message}; }

void Show(TrayAction& tray, const MessageSource&, const ObjectMessage&) { tray.Show(); }
void Hide(TrayAction& tray, const MessageSource&, const ObjectMessage&) { tray.Hide(); }
void Stop(TrayAction& tray, const MessageSource&, const ObjectMessage&) { tray.Stop(); }

void AddIcon(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  tray.AddIcon(Items(message).Text("path"));
}

void RemoveIcon(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  tray.RemoveIcon(Items(message).Int("index"));
}

void ActiveIcon(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  tray.ActiveIcon(Items(message).Int("index"));
}

void CycleIcons(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  tray.CycleIcons(Items(message).Int("seconds"));
}

// A tray without icons has nothing to flash: an error of the message, which the router logs.
void FlashIcon(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // Throws only when the flash fails and the tray has no active icon (IconIndex below 0); a failed
  // flash on a tray with an active icon ends quietly.
  if (!tray.FlashIcon(in.Int("index"), in.Int("seconds")) && tray.IconIndex() < 0) {
    throw Error(kTrayNoIconError);
  }
}

// The script sends as many of text, timeout, title and flags as it was given, or none when
// they did not fit; the list's length says which.
void ShowBalloon(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // Shows nothing when the text is absent or when items beyond the known ones are left over.
  if (!in.Has("text") || !in.Further().empty()) return;
  // A negative timeout wraps in the unsigned cast: -1 becomes 4294967295.
  const auto timeout = static_cast<std::uint32_t>(in.Has("timeout") ? in.Int("timeout") : kTrayDefaultBalloonTimeoutMs);
  const auto flags = static_cast<std::uint32_t>(in.Has("flags") ? in.Int("flags") : 0);
  tray.ShowBalloon(timeout, flags, in.Text("text"), in.Text("title"));
}

// With a callback (a third item) a choice of the item is reported to the sender's page.
void AddMenuItem(TrayAction& tray, const MessageSource& source, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // Same rule as for a balloon: without a caption, or with items left over, nothing is added.
  if (!in.Has("caption") || !in.Further().empty()) return;
  // Only the presence of "callbackKey" counts; its value is never read, and the callback goes to
  // the sender's browser id.
  if (in.Has("callbackKey")) {
    tray.AddMenuItem(source.browserId, in.Text("item"), in.Text("caption"));
  } else {
    tray.AddMenuItem(in.Text("item"), in.Text("caption"));
  }
}

void DelMenuItem(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  tray.DelMenuItem(Items(message).Text("item"));
}

void SetMenuItem(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  tray.SetMenuItem(in.Text("item"), ParseJsonText(in.Text("options")));
}

void SetMenuItemCallBack(TrayAction& tray, const MessageSource& source, const ObjectMessage& message) {
  tray.SetMenuItemCallBack(source.browserId, Items(message).Text("item"));
}

void AddListener(TrayAction& tray, const MessageSource& source, const ObjectMessage& message) {
  tray.AddListener(source.browserId, Items(message).Text("event"));
}

void RemoveListener(TrayAction& tray, const MessageSource&, const ObjectMessage& message) {
  tray.RemoveListener(Items(message).Text("event"));
}

void IconIndex(TrayAction& tray, const MessageSource& source, const ObjectMessage& message) {
  // Answers the sender at once, which the row's kAnsweredNow rule expects.
  FileAnswer(source, message, tray.IconIndex());
}

// Every row but IconIndex sends no reply; the rows are compared in order.
constexpr Row kTrayMessages[] = {
    {kTrayShowMessage, ReplyRule::kNoReply, Show},
    {kTrayHideMessage, ReplyRule::kNoReply, Hide},
    {kTrayAddIconMessage, ReplyRule::kNoReply, AddIcon},
    {kTrayRemoveIconMessage, ReplyRule::kNoReply, RemoveIcon},
    {kTrayActiveIconMessage, ReplyRule::kNoReply, ActiveIcon},
    {kTrayCycleIconsMessage, ReplyRule::kNoReply, CycleIcons},
    {kTrayFlashIconMessage, ReplyRule::kNoReply, FlashIcon},
    {kTrayStopMessage, ReplyRule::kNoReply, Stop},
    {kTrayShowBalloonMessage, ReplyRule::kNoReply, ShowBalloon},
    {kTrayAddMenuItemMessage, ReplyRule::kNoReply, AddMenuItem},
    {kTrayDelMenuItemMessage, ReplyRule::kNoReply, DelMenuItem},
    {kTraySetMenuItemMessage, ReplyRule::kNoReply, SetMenuItem},
    {kTraySetMenuItemCallBackMessage, ReplyRule::kNoReply, SetMenuItemCallBack},
    {kTrayAddListenerMessage, ReplyRule::kNoReply, AddListener},
    {kTrayRemoveListenerMessage, ReplyRule::kNoReply, RemoveListener},
    {kTrayIconIndexMessage, ReplyRule::kAnsweredNow, IconIndex},
};

}  // namespace

std::span<const ExecutorRow<TrayAction>> TrayMessageTable() { return kTrayMessages; }

BrowserTrays::BrowserTrays(TrayMaker make, std::function<int()> applicationBrowserId)
    : make_(std::move(make)), applicationBrowserId_(std::move(applicationBrowserId)) {}

void BrowserTrays::CreateTray(const std::string& name) {
  if (name.empty()) return;
  // A second CreateTray of a name keeps the existing tray with its icons and menu; only the record
  // is set again.
  if (trays_.find(name) == trays_.end()) trays_.emplace(name, make_(name));
  Json::Value record(Json::objectValue);
  record["name"] = name;
  record["browserId"] = applicationBrowserId_();
  record["iconIndex"] = 0;
  // Were the host to file the record anew, a removeTray between the page's createTray and
  // this message would leave the removed tray listed, and the page's next createTray of the
  // name would find it there and fail.
  RegistryMerge(kRegistryKindTray, record, "", MergeInto::kExistingRecord);
}

void BrowserTrays::RemoveTray(const std::string& name) {
  if (name.empty()) return;
  // Erasing drops only the map's reference: a tray that an Execute in progress still holds lives
  // until that handler returns.
  trays_.erase(name);
  RegistryRemove(kRegistryKindTray, name);
}

void BrowserTrays::RemoveTrayForPage(const std::string& name) {
  if (name.empty()) return;
  // Unlike RemoveTray, the registry is left alone.
  trays_.erase(name);
}

std::shared_ptr<TrayAction> BrowserTrays::Find(const std::string& name) const {
  auto found = trays_.find(name);
  return found != trays_.end() ? found->second : nullptr;
}

std::optional<ReplyRule> TrayExecutor::Execute(const MessageSource& source, const ObjectMessage& message) {
  // The local shared_ptr keeps the tray alive for the whole handler, even if the tray leaves the
  // map meanwhile.
  std::shared_ptr<TrayAction> tray = trays_->Find(message.ObjectName());
  // An unknown tray gives no rule, so the message has no effect.
  if (!tray) return std::nullopt;
  return TableExecutor<TrayAction>(*tray, TrayMessageTable()).Execute(source, message);
}

void InstallTrayOperations() {
  // Every tray made here is a real one (isShell false), and its records name browser id 0 when
  // there is no application browser.
  auto trays = std::make_shared<BrowserTrays>(
      [](const std::string& name) { return std::make_shared<TrayAction>(name, false); },
      [] {
        std::shared_ptr<Browser> browser = AppBrowser();
        return browser ? browser->id() : 0;
      });
  RegisterTrayOperations(trays);
  BrowserClient::SetExecutor(ObjectKind::kTray, std::make_shared<TrayExecutor>(trays));
  // The process ends without its destructors: the icons and any balloon on show go first.
  SetShutdownObjectRelease([weak = std::weak_ptr<BrowserTrays>(trays)] {
    // The weak reference keeps the hook from holding the trays alive; once BrowserTrays is gone
    // the hook does nothing.
    if (std::shared_ptr<BrowserTrays> held = weak.lock()) held->Clear();
  });
}

}  // namespace duvo3
