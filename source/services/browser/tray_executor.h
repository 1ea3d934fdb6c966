// The browser process's trays: the map of the application's trays by name, which the
// application messages "CreateTray" and "RemoveTray" change, and the executor of the "tray"
// messages that a tray's script object sends, carried out on the tray its item [2] names.
//
// Used on the main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/browser/kind_executor.h"
#include "host/browser/object_operations.h"
#include "services/browser/tray_action.h"

namespace duvo3 {

// The tray's message table, in the order the names are compared.
std::span<const ExecutorRow<TrayAction>> TrayMessageTable();

// Makes the real tray of a name; tests give trays on fakes.
using TrayMaker = std::function<std::shared_ptr<TrayAction>(const std::string& name)>;

class BrowserTrays : public TrayOperations {
 public:
  // `applicationBrowserId` gives the id the trays' records name (the application browser).
  BrowserTrays(TrayMaker make, std::function<int()> applicationBrowserId);

  // Makes the tray unless one of the name exists (an existing one stays), then sets
  // {"name", "browserId", "iconIndex": 0} in its record, which the calling page filed: a
  // record a removeTray dropped meanwhile is not made again. An empty name does nothing.
  void CreateTray(const std::string& name) override;
  // Drops the tray, which takes its icon out of the system tray, and its record.
  void RemoveTray(const std::string& name) override;
  // Drops the tray and leaves the record of the name, which the calling page dropped itself
  // before it sent the message: one there now was filed by a later createTray.
  void RemoveTrayForPage(const std::string& name) override;
  // Drops every tray (the application's end).
  void Clear() { trays_.clear(); }

  std::shared_ptr<TrayAction> Find(const std::string& name) const;

 private:
  TrayMaker make_;
  std::function<int()> applicationBrowserId_;
  std::map<std::string, std::shared_ptr<TrayAction>> trays_;
};

// Carries out a "tray" message on the tray it names, by its row: a tray `trays` does not hold,
// or a name outside the table, does nothing (no rule: the router releases a waiting sender).
// What a row throws reaches the router, which logs it.
class TrayExecutor : public KindExecutor {
 public:
  explicit TrayExecutor(std::shared_ptr<BrowserTrays> trays) : trays_(std::move(trays)) {}
  std::optional<ReplyRule> Execute(const MessageSource& source, const ObjectMessage& message) override;

 private:
  std::shared_ptr<BrowserTrays> trays_;
};

// The error a flash of a tray without icons raises.
inline constexpr const char* kTrayNoIconError = "Error!";

// Registers the real trays as the application's TrayOperations and their executor for kind
// "tray" of the browser client.
void InstallTrayOperations();

}  // namespace duvo3
