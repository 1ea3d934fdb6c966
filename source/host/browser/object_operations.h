// The operations of other subsystems that some application messages end in. Each subsystem
// implements its interface and registers it at the program's start; until one is registered,
// the messages that need it do nothing.
//
// Registered and used on the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/browser/kind_executor.h"

namespace duvo3 {

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;
  // `makerBrowserId`: the browser whose page asked for the window.
  virtual void CreateWin(const std::string& name, const std::string& optionsText,
                         int makerBrowserId) = 0;
  virtual void CreateChromeWin(const std::string& url) = 0;
  // `source` is the new tab's browser, which becomes the window `newName`, a tab of the
  // window `sourceName`.
  virtual void CloneWinForTab(const MessageSource& source, const std::string& newName,
                              const std::string& sourceName) = 0;
  virtual void RemoveWin(const std::string& name) = 0;
  // Removes every window that the browser's pages made, with the tabs that came from them.
  virtual void RemoveWinsMadeBy(int browserId) = 0;
};

class TrayOperations {
 public:
  virtual ~TrayOperations() = default;
  // A page's createTray, which filed the tray's record before it sent the message: the record
  // is completed while it is there, and none is made when a removeTray dropped it meanwhile.
  virtual void CreateTray(const std::string& name) = 0;
  // Drops the tray and its record (the end of the page that made it).
  virtual void RemoveTray(const std::string& name) = 0;
  // A page's removeTray, which dropped the record before it sent the message: a record of the
  // name now is one a later createTray filed, and it stays.
  virtual void RemoveTrayForPage(const std::string& name) = 0;
};

// The IE views' cookie store answers later: each operation calls its answer exactly once, on
// the main thread, possibly before it returns.
class IeCookieOperations {
 public:
  using TextAnswer = std::function<void(const std::string& text)>;
  using FlagAnswer = std::function<void(bool done)>;
  virtual ~IeCookieOperations() = default;
  // The value of the URL's cookie `name`; "" when there is none or the store fails.
  virtual void Get(const std::string& url, const std::string& name, TextAnswer answer) = 0;
  // Stores the cookie of `data` ("name=value; attributes") for the URL; whether it was taken.
  virtual void Set(const std::string& url, const std::string& data, FlagAnswer answer) = 0;
};

// Null unregisters.
void RegisterWindowOperations(std::shared_ptr<WindowOperations> operations);
void RegisterTrayOperations(std::shared_ptr<TrayOperations> operations);
void RegisterIeCookieOperations(std::shared_ptr<IeCookieOperations> operations);

// The registered operations, or null.
WindowOperations* RegisteredWindowOperations();
TrayOperations* RegisteredTrayOperations();
IeCookieOperations* RegisteredIeCookieOperations();

}  // namespace duvo3
