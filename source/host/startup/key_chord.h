// Two keys pressed and released through the X server's input queue (XTest), the way the host
// turns Alt+F4 in a child browser into a window close and serves the "SendKeyEvent" message.
#pragma once

#include <cstdint>

namespace duvo3 {

// X keysym for a Windows virtual-key code, or 0 when the code has no counterpart here.
unsigned long KeysymForVirtualKey(uint32_t virtualKey);

// Key A down, key B down, key A up, key B up. Returns the number of events inserted: 4, or 0
// when there is no display or a code has no key on it (then nothing is sent).
int SendKeyChord(uint32_t keyA, uint32_t keyB);

}  // namespace duvo3
