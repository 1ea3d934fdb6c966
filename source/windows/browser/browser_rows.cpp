/*
 * Main-thread helpers for the rows shared by windows and pages. One opens the print dialog from an
 * idle callback that holds only a weak reference to the browser. The other sends a host's header
 * map to the renderer process of that host's browser.
 */
#include "windows/browser/browser_rows.h"

#include <gtk/gtk.h>

#include "host/common/protocol/page_protocol.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

void PrintWhenIdle(const std::shared_ptr<Browser>& browser) {
  // The idle source owns a heap weak_ptr, so it never keeps a closed browser alive; the destroy
  // notify frees it whether or not the callback ran.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        GuardCallback("PrintWhenIdle", [&] {
          std::shared_ptr<Browser> shown = static_cast<std::weak_ptr<Browser>*>(data)->lock();
          if (!shown || shown->closed()) return;
          GtkWidget* top = gtk_widget_get_toplevel(shown->widget());
          // A widget not yet inside a window has a non-window toplevel, so the dialog then opens
          // with no parent.
          GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
          shown->RunPrintDialog(parent);
        });
        return G_SOURCE_REMOVE;
      },
      new std::weak_ptr<Browser>(browser),
      [](gpointer data) { delete static_cast<std::weak_ptr<Browser>*>(data); });
}

void PublishHeaderMap(const std::shared_ptr<Browser>& browser, const ObjectAddress& address,
                      const Json::Value& headers) {
  if (!browser) return;
  ObjectMessage message = ObjectMessage::To(address, kPageSetHeaderMapMessage, false);
  // An empty or non-object map is sent as "", which tells the web process to add no headers.
  message.Add(HeaderMapText(headers));
  SendToPeerProcess(PeerProcess::kRenderer, false, browser->id(), message, kCallTimeout);
}

}  // namespace duvo3
