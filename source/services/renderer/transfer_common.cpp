#include "services/renderer/transfer_common.h"

namespace duvo3 {

// Stubs: the transfers' own work lands with them.
NamedTransferLock::NamedTransferLock(const std::string&, std::chrono::milliseconds) {}
NamedTransferLock::~NamedTransferLock() = default;
void PostToScriptThread(std::function<void()> task) { (void)task; }
std::int64_t WallClockMs() { return 0; }
void ApplyTransferTls(CURL*) {}
void SetTransfersIgnoreCertificateErrors(bool) {}

}  // namespace duvo3
