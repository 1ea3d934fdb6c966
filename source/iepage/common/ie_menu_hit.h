// What an IE view's web process adds to the engine's hit test of a context menu, carried to the
// browser process as the menu's user data: a dictionary (GVariant "a{sv}") whose member
// kIeMenuHitInTable (a boolean) says whether the node under the pointer lies in a table. The
// engine's own hit test knows no tables, and IE has a context kind of its own for them.
#pragma once

namespace duvo3 {

inline constexpr const char* kIeMenuHitInTable = "inTable";

}  // namespace duvo3
