// Ownership of a text that GLib hands over ("transfer full" gchar*), freed with g_free.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

namespace duvo3 {

struct GFreeDeleter {
  void operator()(gchar* text) const noexcept { g_free(text); }
};

// Adopts the text: GCharPtr text(g_uri_unescape_string(...));
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// The adopted text as a std::string ("" for null), freed at once.
inline std::string TakeGChar(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

}  // namespace duvo3
