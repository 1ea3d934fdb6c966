/*
 * Finds or makes the window and page objects that a browser's script contexts use.
 * ResolveContextHosts picks the path by browser type. Each path looks first in the application
 * object's tables. If nothing is there, it builds the object from its record in the shared state.
 * A Chrome-style window's browser whose record names another browser gets a record of its own
 * under TabWindowKey, which is stored once and announced with kCopyDWinFromChrome. A page's
 * browser first gets its window, then its page inside that window.
 */
#include "windows/renderer/context_hosts.h"

#include "host/common/shared_state.h"
#include "host/common/browser_types.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/context_installers.h"
#include "windows/renderer/page_host.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

namespace {


// A missing record gives the options' defaults: an empty object here, whose reader supplies
// them.
Json::Value RecordOrEmpty(Json::Value record) {
  return record.isObject() ? record : Json::Value(Json::objectValue);
}

// The fallback covers both a missing member and one of another kind; for example, "name": 5 reads
// as `fallback`.
std::string TextMember(const Json::Value& record, const char* key, const std::string& fallback) {
  const Json::Value& value = record[key];
  return value.isString() ? value.asString() : fallback;
}

// A browserId stored as the string "3" is not an int, so it reads as `fallback`.
int IntMember(const Json::Value& record, const char* key, int fallback) {
  const Json::Value& value = record[key];
  return value.isInt() ? value.asInt() : fallback;
}

}  // namespace

// For example, "main" and 7 give "main_7".
std::string TabWindowKey(const std::string& winName, int browserId) {
  return winName + "_" + std::to_string(browserId);
}

std::shared_ptr<RendererWinHost> WindowForWinBrowser(AppObject& app, const std::string& name, int browserId,
                                             const std::function<void(const ObjectMessage&)>& post) {
  const std::string key = TabWindowKey(name, browserId);
  // The window's own name is tried before the tab key, so a window already held under `name` wins
  // even for a tab browser.
  if (std::shared_ptr<RendererWinHost> win = app.Objects<RendererWinHost>().Find(name)) return win;
  if (std::shared_ptr<RendererWinHost> win = app.Objects<RendererWinHost>().Find(key)) return win;

  Json::Value record = RecordOrEmpty(RegistryGet(kObjectKindWin, name));
  Json::Value options = record;
  // Falling back to `browserId` means a record without an id never counts as another browser's.
  // For example, a record with browserId 3 and runtimeStyle 1, seen from browser 7, is renamed
  // "main_7" with id 7.
  if (IntMember(options, kWinRecordBrowserId, browserId) != browserId &&
      IntMember(options, kWinRecordRuntimeStyle, 0) == kChromeRuntimeStyle) {
    options[kWinRecordBrowserId] = browserId;
    options[kWinRecordName] = key;
    // The record is stored and the message posted only while nothing is filed under the key. Later
    // calls for the same browser find the object by key above.
    if (RegistryGet(kObjectKindWin, key).isNull()) {
      record[kWinRecordBrowserId] = browserId;
      record[kWinRecordName] = key;
      RegistryPut(kObjectKindWin, record);
      ObjectMessage message = ObjectMessage::ForApp(kCopyDWinFromChrome, false);
      message.Add(key).Add(name);
      if (post) post(message);
    }
  }
  // This is the tab key after a rewrite, otherwise the record's name, or `name` when the record
  // has none.
  const std::string winName = TextMember(options, kWinRecordName, name);
  auto win = std::make_shared<RendererWinHost>(options, winName, browserId);
  app.Objects<RendererWinHost>().Insert(winName, win);
  return app.Objects<RendererWinHost>().Find(winName);
}

std::shared_ptr<RendererWinHost> WindowForPageBrowser(AppObject& app, const std::string& pname,
                                              int browserId) {
  if (std::shared_ptr<RendererWinHost> win = app.Objects<RendererWinHost>().Find(pname)) return win;
  auto win = std::make_shared<RendererWinHost>(RecordOrEmpty(RegistryGet(kObjectKindWin, pname)), pname, browserId);
  app.Objects<RendererWinHost>().Insert(pname, win);
  return app.Objects<RendererWinHost>().Find(pname);
}

std::shared_ptr<RendererPageHost> PageForPageBrowser(RendererWinHost& win, const std::string& name,
                                             const std::string& pname, int browserId) {
  if (std::shared_ptr<RendererPageHost> page = win.pages().Find(name)) return page;
  auto page = std::make_shared<RendererPageHost>(RecordOrEmpty(RegistryGet(kObjectKindPage, name, pname)), pname,
                                         name, browserId);
  win.pages().Insert(name, page);
  return win.pages().Find(name);
}

void ResolveContextHosts(ContextSetup& setup) {
  AppObject* app = AppObjectInstance();
  // Without an application object, the setup is left unchanged.
  if (app == nullptr) return;
  // Other browser types leave the setup untouched.
  if (setup.type == kBrowserTypeWin) {
    setup.win = WindowForWinBrowser(*app, setup.name, setup.browserId, setup.post);
  } else if (setup.type == kBrowserTypePage) {
    setup.win = WindowForPageBrowser(*app, setup.pname, setup.browserId);
    // The page is looked up in the window just resolved, so the page always belongs to the window
    // named `pname`.
    setup.pageHost = PageForPageBrowser(*setup.win, setup.name, setup.pname, setup.browserId);
  }
}

}  // namespace duvo3
