// The extension's kinds registered before any test builds dapp, as the extension registers
// them before it makes any page.
#include <gtest/gtest.h>

#include "host/renderer/renderer_parts.h"

namespace {

class KindsRegistered : public ::testing::Environment {
 public:
  void SetUp() override { duvo3::RegisterKinds(); }
};

[[maybe_unused]] const ::testing::Environment* const kKindsRegistered =
    ::testing::AddGlobalTestEnvironment(new KindsRegistered);

}  // namespace
