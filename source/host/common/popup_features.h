// The features text of a page's window.open ("width=400,height=300,left=10"), which the web
// extension leaves for the host while the engine makes the popup: the engine's UI side learns
// the features only after the popup exists.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace duvo3 {

// The position and size the features ask for; unset where they name none.
struct PopupFeatures {
  std::optional<int> x;
  std::optional<int> y;
  std::optional<int> width;
  std::optional<int> height;
};

// Reads the text as browsers tokenize window.open's features: features separated by white
// space and ","; a name takes the value after its "=" (white space around it skipped), a name
// without one the empty value; names without case; "screenx", "screeny", "innerwidth" and
// "innerheight" are other names of "left", "top", "width" and "height", and the last one
// given counts. A value is read as an integer with trailing junk ignored ("400px" is 400); a
// value that is no number counts as 0.
PopupFeatures ParsePopupFeatures(std::string_view text);

// The most of a features text a page leaves in the shared reply store, in bytes: features are
// a few dozen, and the store, which every page of the application shares, must keep room for
// the answers it carries.
inline constexpr std::size_t kPopupFeaturesLimit = 1024;

// The shared reply store's key under which the page `browserId` of this running instance
// leaves the features text of the window.open it is in.
std::string PopupFeaturesKey(int browserId);

}  // namespace duvo3
