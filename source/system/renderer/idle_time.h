// How long the user has not touched keyboard or mouse.
#pragma once

#include <cstdint>

namespace duvo3 {

// Milliseconds since the last input on the display, from the X screen-saver extension; 0 when
// there is no display or no extension. Wraps as a 32-bit tick count would.
std::uint32_t IdleMilliseconds();

}  // namespace duvo3
