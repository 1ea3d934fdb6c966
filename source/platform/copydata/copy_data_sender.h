// Handing a text to a top-level window of another program (or of this one), the stand-in for
// WM_COPYDATA. Each call uses an X connection of its own, so it may be called from any thread
// and needs no toolkit; the display is the one $DISPLAY names.
#pragma once

#include <cstdint>
#include <string>

namespace duvo3 {

// Finds the window (see FindTopLevelWindow) and hands it `data` with `dwData`. True when a
// window was found; the receiver's handling is not waited for, but the message has reached
// the X server when the call returns, so the sender may exit at once.
bool SendCopyData(const std::string& className, const std::string& title, std::uint32_t dwData,
                  const std::string& data);

// The AppCopyData form: dwData 1 and the text with its NUL.
bool SendCopyDataToWindow(const std::string& className, const std::string& title,
                          const std::string& text);

}  // namespace duvo3
