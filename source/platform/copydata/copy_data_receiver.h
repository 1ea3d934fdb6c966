// The receiving side of copy-data messages, for a GTK window of this program (the splash,
// the host's hidden main window). Runs on the GTK main thread.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

namespace duvo3 {

// Sets both names of the window's WM_CLASS, by which senders find it. Call before the window
// is realized (shown).
void SetWindowClassName(GtkWindow* window, const std::string& className);

class CopyDataReceiver {
 public:
  // dwData and the bytes as sent; AppCopyData receivers read them with CopyDataText.
  using Callback = std::function<void(std::uint32_t dwData, const std::string& data)>;

  // Realizes the window when needed, marks it as able to receive and starts listening. The
  // window must stay realized while the receiver lives; the receiver may be destroyed from
  // within its callback.
  CopyDataReceiver(GtkWidget* window, Callback callback);
  ~CopyDataReceiver();
  CopyDataReceiver(const CopyDataReceiver&) = delete;
  CopyDataReceiver& operator=(const CopyDataReceiver&) = delete;

 private:
  static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
  void TakeMessages();

  GdkWindow* gdkWindow_ = nullptr;  // one reference held
  Callback callback_;
};

}  // namespace duvo3
