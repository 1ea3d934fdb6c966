// The hidden main window, titled with the application id, and the application browser inside
// it, which loads the manifest's start page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <json/json.h>

namespace duvo3 {

class Browser;

// The application browser's view runs hidden with its timers at full rate. True when the
// application browser exists.
bool CreateMainWindow();

// The application browser, or null before CreateMainWindow and after it closed.
std::shared_ptr<Browser> AppBrowser();

// The record the application browser writes into the AppRegistry.
Json::Value MakeAppRecord(int browserId);

// Texts handed to the hidden main window by a second start of the application (dwData and
// the text). Without a handler they are dropped.
using MainWindowCopyDataHandler = std::function<void(std::uint32_t, const std::string&)>;
void SetMainWindowCopyDataHandler(MainWindowCopyDataHandler handler);
// Every window of the host's class hands the texts it receives to the same handler, from when
// it is realized until it is unrealized.
void ReceiveCopyDataLikeMainWindow(GtkWidget* window);

// Destroys the window (and the browser in it, if it is still there).
void DestroyMainWindow();

}  // namespace duvo3
