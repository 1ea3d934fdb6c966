#include "host/common/popup_features.h"

#include <limits>
#include <map>

#include "host/common/shared_state.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '=' || c == ',';
}

bool IsSpace(char c) { return c != '=' && c != ',' && IsSeparator(c); }

// The rules for parsing integers: leading white space, a sign, digits; what follows the
// digits is ignored. No digits: 0. Beyond the range of int: its nearest end.
int ParseInteger(std::string_view value) {
  std::size_t at = 0;
  while (at < value.size() && IsSpace(value[at])) ++at;
  bool negative = false;
  if (at < value.size() && (value[at] == '-' || value[at] == '+')) {
    negative = value[at] == '-';
    ++at;
  }
  long long number = 0;
  constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
    if (number < kLimit) number = number * 10 + (value[at] - '0');
  }
  if (number > kLimit) number = kLimit;
  if (negative) return static_cast<int>(-number);
  return static_cast<int>(number < kLimit ? number : kLimit - 1);
}

// The features' names for the four values, with their other names.
const std::map<std::string, std::string, std::less<>>& FeatureNames() {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"left", "left"},   {"screenx", "left"},    {"top", "top"},       {"screeny", "top"},
      {"width", "width"}, {"innerwidth", "width"}, {"height", "height"}, {"innerheight", "height"},
  };
  return names;
}

}  // namespace

PopupFeatures ParsePopupFeatures(std::string_view text) {
  std::map<std::string, std::string> tokens;
  std::size_t at = 0;
  const auto collect = [&](bool separators) {
    const std::size_t start = at;
    while (at < text.size() && IsSeparator(text[at]) == separators) ++at;
    return text.substr(start, at - start);
  };
  while (at < text.size()) {
    collect(true);
    std::string name(collect(false));
    ToLower(name);
    // Up to the "=" that gives the name its value; a "," or the next name ends the feature.
    while (at < text.size() && text[at] != '=') {
      if (text[at] == ',' || !IsSeparator(text[at])) break;
      ++at;
    }
    std::string_view value;
    if (at < text.size() && IsSeparator(text[at])) {
      while (at < text.size() && IsSeparator(text[at]) && text[at] != ',') ++at;
      value = collect(false);
    }
    auto known = FeatureNames().find(name);
    if (known != FeatureNames().end()) tokens[known->second] = std::string(value);
  }
  PopupFeatures features;
  const auto read = [&](const char* name, std::optional<int>& into) {
    auto found = tokens.find(name);
    if (found != tokens.end()) into = ParseInteger(found->second);
  };
  read("left", features.x);
  read("top", features.y);
  read("width", features.width);
  read("height", features.height);
  return features;
}

std::string PopupFeaturesKey(int browserId) {
  return "popupFeatures_" + HostInstanceId() + "_" + std::to_string(browserId);
}

}  // namespace duvo3
