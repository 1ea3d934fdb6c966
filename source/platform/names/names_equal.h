// Names compared as Windows compares window class names, window titles and profile section
// and key names: without regard to case.
#pragma once

#include <string>

namespace duvo3 {

// Unicode simple lower-casing, character by character. Invalid UTF-8 is first made valid, so
// a broken sequence never lets the walk run past the end of a name.
bool NamesEqualIgnoringCase(const std::string& a, const std::string& b);

}  // namespace duvo3
