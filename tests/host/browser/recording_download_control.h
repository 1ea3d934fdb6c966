// A download decision that only records what the host decided, in order.
#pragma once

#include <string>
#include <vector>

#include "engine/browser.h"

namespace duvo3 {

class RecordingControl : public DownloadControl {
 public:
  void Continue(const std::string& path, bool showDialog) override {
    calls.push_back("continue " + path + (showDialog ? " dialog" : ""));
  }
  void Cancel() override { calls.push_back("cancel"); }
  std::vector<std::string> calls;
};

}  // namespace duvo3
