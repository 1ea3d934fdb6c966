#include "platform/copydata/copy_data_sender.h"

#include <X11/Xlib.h>

#include "platform/copydata/copy_data_protocol.h"
#include "platform/copydata/x11_window_finder.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {

bool SendCopyData(const std::string& className, const std::string& title, std::uint32_t dwData,
                  const std::string& data) {
  const OwnDisplay display = OpenOwnDisplay();
  if (!display) return false;
  Display* d = display.get();
  // Errors of this connection (a window vanishing half-way) are swallowed; those of every
  // other connection still go to the handler that was there before.
  XErrorTrap trap(d);
  Window target = FindTopLevelWindow(d, className, title);
  if (target == None) return false;

  const bool canReceive =
      ReadWindowProperty(d, target, XInternAtom(d, kCopyDataReceiverAtom, False), 0, false).has_value();
  // A window that cannot receive (another program's, or one of ours a moment before its
  // receiver is in place) gets the message all the same, but replaced rather than appended,
  // so repeated sends never pile up on a window that does not read them.
  const int mode = canReceive ? PropModeAppend : PropModeReplace;

  Atom dataAtom = XInternAtom(d, kCopyDataAtom, False);
  std::string record = EncodeCopyDataRecord(CopyDataMessage{dwData, data});
  XChangeProperty(d, target, dataAtom, dataAtom, 8, mode,
                  reinterpret_cast<const unsigned char*>(record.data()),
                  static_cast<int>(record.size()));

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = dataAtom;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(dwData);
  event.xclient.data.l[1] = static_cast<long>(data.size());
  XSendEvent(d, target, False, NoEventMask, &event);
  // The property and the event must reach the server before the connection closes.
  XSync(d, False);
  return true;
}

bool SendCopyDataToWindow(const std::string& className, const std::string& title,
                          const std::string& text) {
  return SendCopyData(className, title, kAppCopyDataTag, AppCopyDataBytes(text));
}

}  // namespace duvo3
