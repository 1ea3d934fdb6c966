// A browser: one WebKitWebView of the host, known by its id (the view's page id, which equals
// the id the web extension sees for the same page).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "host/common/object_message.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

class Browser;

// What the host does at the steps of a browser's life. Called on the main thread.
class BrowserHandler {
 public:
  virtual ~BrowserHandler() = default;
  // Once, from the main loop, after the browser was made.
  virtual void OnAfterCreated(const std::shared_ptr<Browser>& browser) = 0;
  // A close was asked for (a script's window.close() or Browser::RequestClose). True when the
  // host takes the close over; false lets the browser be destroyed now.
  virtual bool DoClose(const std::shared_ptr<Browser>& browser) = 0;
  // The view is being destroyed.
  virtual void OnBeforeClose(const std::shared_ptr<Browser>& browser) = 0;
  // A process message from the browser's web process.
  virtual void OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                        const ObjectMessage& message, bool fromRenderer) = 0;
  // The main frame finished loading (`failed` after an error page).
  virtual void OnLoadEnd(const std::shared_ptr<Browser>& browser, bool failed) {}
};

struct BrowserOptions {
  bool javascript = true;
  bool javascriptAccessClipboard = true;
  // The view keeps its script timers at full rate while it is not shown.
  bool runHidden = false;
  bool developerExtras = false;
};

class Browser : public std::enable_shared_from_this<Browser> {
 public:
  // Makes a view in the application's context; nothing is loaded yet, so the caller can
  // record who the browser is before its web process asks. Null without a context.
  static std::shared_ptr<Browser> Create(const BrowserOptions& options,
                                         std::shared_ptr<BrowserHandler> handler);
  // The live browser with this id, or null.
  static std::shared_ptr<Browser> FromId(int id);

  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  int id() const { return id_; }
  WebKitWebView* view() const { return view_.get(); }
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  bool closed() const { return closed_; }

  void LoadUrl(const std::string& url);
  // Asks the page (its unload handlers) and then the host (DoClose) whether to close.
  void RequestClose();
  // Destroys the view without asking anyone; OnBeforeClose follows.
  void Destroy();
  // Sends a process message to the page's web process; false when the view is gone.
  bool SendProcessMessage(const ObjectMessage& message);

 private:
  Browser() = default;
  static void OnCloseSignal(WebKitWebView* view, gpointer self);
  static void OnDestroySignal(GtkWidget* widget, gpointer self);
  static gboolean OnUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer self);

  int id_ = -1;
  bool closed_ = false;
  bool loadFailed_ = false;
  GRef<WebKitWebView> view_;
  std::shared_ptr<BrowserHandler> handler_;
};

}  // namespace duvo3
