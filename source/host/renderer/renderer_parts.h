// The extension's registration list: every object kind's context installer and render-side
// message table, set once at start-up (StartWebExtension calls it before any page is made).
// A new kind adds its registration call here.
#pragma once

namespace duvo3 {

void RegisterRendererParts();

// The kinds' part of the list: their families on dapp, in dapp's documented order, and what
// they read of the extension's data. RegisterRendererParts calls it first.
void RegisterKinds();

}  // namespace duvo3
