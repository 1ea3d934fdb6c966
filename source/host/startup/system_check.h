// The refusal of Windows versions the host does not support.
#pragma once

#include <string>

namespace duvo3 {

// True for a product name of Windows XP or Windows 7.
bool IsRefusedSystem(const std::string& productName);

// The system's product name from the system information record.
std::string SystemProductName();

}  // namespace duvo3
