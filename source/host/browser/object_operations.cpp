#include "host/browser/object_operations.h"

namespace duvo3 {

namespace {

template <typename Operations>
std::shared_ptr<Operations>& Registered() {
  static std::shared_ptr<Operations> operations;
  return operations;
}

}  // namespace

void RegisterWindowOperations(std::shared_ptr<WindowOperations> operations) {
  Registered<WindowOperations>() = std::move(operations);
}

void RegisterTrayOperations(std::shared_ptr<TrayOperations> operations) {
  Registered<TrayOperations>() = std::move(operations);
}

void RegisterIeCookieOperations(std::shared_ptr<IeCookieOperations> operations) {
  Registered<IeCookieOperations>() = std::move(operations);
}

WindowOperations* RegisteredWindowOperations() { return Registered<WindowOperations>().get(); }
TrayOperations* RegisteredTrayOperations() { return Registered<TrayOperations>().get(); }
IeCookieOperations* RegisteredIeCookieOperations() {
  return Registered<IeCookieOperations>().get();
}

}  // namespace duvo3
