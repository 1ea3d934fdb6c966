// The start-up's error boxes.
#pragma once

#include <string>

namespace duvo3 {

// Shows the text under the start-up error caption in a modal box that stays above other
// windows and waits for OK. The host log gets the caption, the text and `detail` (what was
// wrong: the path looked for, the JSON reader's complaint), which the box leaves out; without
// a display that line goes to stderr as well.
void ShowStartupMessage(const std::string& text, const std::string& detail = std::string());

}  // namespace duvo3
