// The engine on the test display for a test binary: a web context with its data in a
// scratch folder, and a view shown in a window of its own.
#pragma once

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/web_context.h"

namespace duvo3 {

// Starts the toolkit and the web context; the scratch folder made from `folderTemplate`
// ("/tmp/NAME-XXXXXX"), or "" when the engine could not start (a failure is recorded).
inline std::string StartTestEngine(std::string folderTemplate, const ViewSettings& views = {}) {
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(nullptr, nullptr)) {
    ADD_FAILURE() << "no X display";
    return {};
  }
  const std::string folder = mkdtemp(folderTemplate.data());
  WebContextOptions options;
  options.dataFolder = folder + "/data";
  options.extensionsFolder = folder + "/no-extensions";
  options.views = views;
  if (!WebContext::Initialize(options)) {
    ADD_FAILURE() << "no web context";
    return {};
  }
  return folder;
}

// Starts the separate context beside the application's, its data in the scratch folder.
inline bool StartSeparateContext(const std::string& folder) {
  WebContextOptions separate;
  separate.dataFolder = folder + "/separate";
  separate.extensionsFolder = folder + "/no-extensions";
  return WebContext::Initialize(separate, ContextKind::kSeparate);
}

// A browser of the handler shown in a top-level window of the given size.
inline std::shared_ptr<Browser> ShowTestBrowser(std::shared_ptr<BrowserHandler> handler,
                                                int width, int height) {
  std::shared_ptr<Browser> browser = Browser::Create(BrowserOptions{}, std::move(handler));
  if (!browser) return nullptr;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  gtk_widget_show_all(window);
  return browser;
}

}  // namespace duvo3
