// The window and page objects that a window's or page's browser gets for its script contexts,
// found in the application object or made from their records in the shared state. The
// windows register ResolveContextHosts as the extension's context host resolver.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/messaging/object_message.h"

namespace duvo3 {

class AppObject;
class RendererWinHost;
class RendererPageHost;
struct ContextSetup;

inline constexpr const char* kCopyDWinFromChrome = "CopyDWinFromChrome";
// A window record's members read here.
inline constexpr const char* kWinRecordBrowserId = "browserId";
inline constexpr const char* kWinRecordName = "name";
inline constexpr const char* kWinRecordRuntimeStyle = "runtimeStyle";
// The runtime style of a Chrome-style window, whose new tabs and windows are browsers of
// their own that share the window's record.
inline constexpr int kChromeRuntimeStyle = 1;

// The key under which a Chrome-style window's tab browser keeps its window: name + "_" + id.
std::string TabWindowKey(const std::string& winName, int browserId);

// The window of a window's own browser. A browser that opened as a new tab or window of a
// Chrome-style window gets a window object of its own under TabWindowKey; the first time, its
// record is stored and `post` tells the host (kCopyDWinFromChrome) to give the new browser
// its own window.
std::shared_ptr<RendererWinHost> WindowForWinBrowser(AppObject& app, const std::string& name, int browserId,
                                             const std::function<void(const ObjectMessage&)>& post);

// The window of a page's browser: the one this process holds, or one made from its record.
std::shared_ptr<RendererWinHost> WindowForPageBrowser(AppObject& app, const std::string& pname,
                                              int browserId);
// The page of a page's browser in its window.
std::shared_ptr<RendererPageHost> PageForPageBrowser(RendererWinHost& win, const std::string& name,
                                             const std::string& pname, int browserId);

// Fills the setup's window, and for a page's browser its page, by the rules above.
void ResolveContextHosts(ContextSetup& setup);

}  // namespace duvo3
