// What a web process can read of a browser it shows by itself: its main frame's markup, text
// and address. The back and forward history is known only to the browser process.
#pragma once

#include <optional>
#include <string>

namespace duvo3 {

enum class MainFrameRead { kSource, kText, kUrl };

// The value read in the main frame of the browser; nothing when this process has no script
// context for it.
std::optional<std::string> ReadMainFrame(int browserId, MainFrameRead what);

}  // namespace duvo3
