// Key strokes put into the X server's input queue (XTest), for the application's
// sendKeyEvent.
#pragma once

#include <cstdint>
#include <vector>

namespace duvo3 {

// Every key down in the order given, then every key up in the same order. Codes are
// Windows virtual-key codes. Returns the number of events sent: 2 per key, or 0 when there is
// no display or a code has no key (then nothing is sent).
int SendKeyStrokes(const std::vector<std::uint32_t>& virtualKeys);

}  // namespace duvo3
