// A message the web extension sends on its own behalf: a console message of one of its
// pages, for the host's application log. Plain GLib, shared by both sides.
#pragma once

namespace duvo3 {

// The user message's name; its parameters are (level, message, source, line) as "(issu)",
// the level already one of kConsoleLevel*.
inline constexpr const char* kConsoleMessageName = "duvo3:console-message";
inline constexpr const char* kConsoleMessageParameterType = "(issu)";

// Severities as the host's logs number them.
inline constexpr int kConsoleLevelDebug = 1;
inline constexpr int kConsoleLevelInfo = 2;
inline constexpr int kConsoleLevelWarning = 3;
inline constexpr int kConsoleLevelError = 4;

}  // namespace duvo3
