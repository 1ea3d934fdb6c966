// The start-up's error boxes.
#pragma once

#include <string>

namespace duvo3 {

// Shows the text under the start-up error caption in a modal box that stays above other
// windows and waits for OK. Without a display the text goes to stderr and the host log.
void ShowStartupMessage(const std::string& text);

}  // namespace duvo3
