/*
 * Keeps one installer per context slot, plus a single host resolver, in function-local statics, so
 * both exist as soon as they are first reached. Setting a slot or the resolver replaces whatever
 * was there, and the readers return references into that same storage. The slot's enum value is
 * the array index: kSystemObject is 0 and kIeExternal is 4, below kContextSlotCount.
 */
#include "host/renderer/context_installers.h"

#include <array>

namespace duvo3 {

namespace {

std::array<ContextInstaller, kContextSlotCount>& Slots() {
  static std::array<ContextInstaller, kContextSlotCount> slots;
  return slots;
}

ContextHostResolver& Resolver() {
  static ContextHostResolver resolver;
  return resolver;
}

}  // namespace

void SetContextHostResolver(ContextHostResolver resolver) { Resolver() = std::move(resolver); }
const ContextHostResolver& CurrentContextHostResolver() { return Resolver(); }

void SetContextInstaller(ContextSlot slot, ContextInstaller installer) {
  Slots()[static_cast<std::size_t>(slot)] = std::move(installer);
}

const ContextInstaller& ContextInstallerAt(ContextSlot slot) {
  return Slots()[static_cast<std::size_t>(slot)];
}

}  // namespace duvo3
