// Texts handed to a top-level window of this system's programs (or any other program): the
// stand-in for WM_COPYDATA with the record every program of the system uses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/copydata/copy_data_sender.h"

namespace duvo3 {

// Class of the host's own windows, the hidden main window among them (titled with the
// application id).
inline constexpr const char* kHostWindowClass = "Duvo3Win";

struct AppCopyData {
  std::uint32_t dwData = 1;
  std::uint32_t cbData = 0;  // text length + 1
  std::string lpData;        // the text followed by its terminating NUL
};

AppCopyData MakeAppCopyData(const std::string& text);

// SendCopyDataToWindow (class name, title, text) comes from the platform layer: it finds the
// top-level window by WM_CLASS and title and hands it the text in this record's form.

}  // namespace duvo3
