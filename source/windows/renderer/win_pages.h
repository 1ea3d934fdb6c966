// The pages and IE pages of a window as a web process keeps them: recorded when a script
// creates one (the browser process then makes its view), found for getPage and getIEPage,
// listed by getAllPage and getAllIEPage, dropped by removePage and removeIEPage.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "host/common/shared_state.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/object_map.h"
#include "lib/script/gobject_ref.h"
#include "windows/common/page_options.h"
#include "windows/renderer/win_host.h"

namespace duvo3 {

// The window's object of the child (a RendererPageHost or an IePageHost) in its map; made with these
// options when the map has none.
template <typename Host>
std::shared_ptr<Host> KeepWinChild(ObjectMap<Host>& children, Json::Value options, const std::string& winName,
                                   const std::string& name, int browserId) {
  if (std::shared_ptr<Host> kept = children.Find(name)) return kept;
  auto child = std::make_shared<Host>(std::move(options), winName, name, browserId);
  children.Insert(name, child);
  return child;
}

// The child's script object in the context, its object made from its record (`kind` inside the
// window) when the map has none; null when the child has no record.
template <typename Host>
GRef<JSCValue> LookupWinChildObject(ObjectMap<Host>& children, const char* kind, const std::string& winName,
                                    const std::string& name, JSCContext* context, int browserId) {
  Json::Value record = RegistryGet(kind, name, winName);
  if (record.isNull()) return GRef<JSCValue>();
  ParsePageOptions(record);
  return KeepWinChild(children, record, winName, name, browserId)->MakeJsObject(context);
}

// Drops the child here (its script objects and its place in the map) and its record. False
// only for an empty name.
template <typename Host>
bool RemoveWinChild(ObjectMap<Host>& children, const char* kind, const std::string& winName,
                    const std::string& name) {
  if (name.empty()) return false;
  if (children.Find(name)) {
    ScriptObjectCache().Erase(kind, ScriptObjectKey(name, winName));
    children.Erase(name);
  }
  RegistryRemove(kind, name, winName);
  return true;
}

// The names in the window record's map `mapMember` ("pageMap", "iePageMap") in byte order, as
// the JSON text of an array.
std::string GetAllChildNames(const std::string& winName, const char* mapMember);

// Records the page: a RendererPageHost for the calling browser in the window's page map (an existing
// one stays) and the page's record, with "name", "winName" and "browserId", in the shared
// state. False for an empty name or options text.
bool CreateWinPage(RendererWinHost& win, const std::string& pageName, const std::string& optionsText, int browserId);

// The page's script object in the context; null when the page has no record.
inline GRef<JSCValue> LookupPageObject(RendererWinHost& win, const std::string& pageName, JSCContext* context,
                                       int browserId) {
  return LookupWinChildObject(win.pages(), kObjectKindPage, win.name(), pageName, context, browserId);
}

// The names of the window's pages in byte order, as the JSON text of an array.
inline std::string GetAllPageNames(const std::string& winName) { return GetAllChildNames(winName, "pageMap"); }

// Drops the page here and its record. False only for an empty name.
inline bool RemoveWinPage(RendererWinHost& win, const std::string& pageName) {
  return RemoveWinChild(win.pages(), kObjectKindPage, win.name(), pageName);
}

}  // namespace duvo3
