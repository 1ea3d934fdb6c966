// The start-up's error boxes.
#pragma once

#include <string>

namespace duvo3 {

// Shows the text under the start-up error caption in a modal box that stays above other
// windows and waits for OK; without a display there is no box. The host log and stderr get
// one line of the caption, the text and `detail` (what was wrong: the path looked for, the
// JSON reader's complaint), which the box leaves out (ReportStartupFailure).
void ShowStartupMessage(const std::string& text, const std::string& detail = std::string());

// Writes a start-up failure's line to the host log and to stderr, with or without a display:
// whoever started the program from a terminal or a script learns what was wrong without
// looking for the log.
void ReportStartupFailure(const std::string& line);

}  // namespace duvo3
