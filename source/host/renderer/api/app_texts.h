// The texts that dapp gives its scripts, in one place so that the code and its tests read the
// same constants.
#pragma once

#include <string>

#include "lib/messaging/object_kind.h"

namespace duvo3 {

inline constexpr const char* kAppGlobalName = "dapp";

inline constexpr const char* kAppNotExists = "this app is not exists.";
inline constexpr const char* kAppGone = "failed to get app.";

inline constexpr const char* kWinAlreadyExists = "the win already exists.";
inline constexpr const char* kTrayAlreadyExists = "the tray already exists.";
inline constexpr const char* kDbAlreadyExists = "the db already exists.";
inline constexpr const char* kRegAlreadyExists = "the reg already exists.";
inline constexpr const char* kTextFileAlreadyExists = "the textfile already exists.";
inline constexpr const char* kXlsAlreadyExists = "the xls already exists.";
inline constexpr const char* kIllegalFileName = "illegal fileName.";

// "App " + method name + " failed.": the call's message could not be sent.
inline std::string AppSendFailedText(const std::string& method) { return "App " + method + " failed."; }

}  // namespace duvo3
