// Ownership of what GLib hands over: a text ("transfer full" gchar*), freed with g_free, and
// the error of a "GError**" argument, freed with g_error_free.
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

// The error a GLib call reports through its "GError**" argument:
//   GErrorHolder error;  if (!g_...(..., error.out())) why = error.message("no reason");
class GErrorHolder {
 public:
  GErrorHolder() = default;
  // Adopts an error made here (g_error_new...).
  explicit GErrorHolder(GError* error) noexcept : error_(error) {}
  ~GErrorHolder() { Clear(); }
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;

  // For the call's argument; an error still held goes first.
  GError** out() noexcept {
    Clear();
    return &error_;
  }
  GError* get() const noexcept { return error_; }
  explicit operator bool() const noexcept { return error_ != nullptr; }
  // The error's text, or `none` without an error.
  std::string message(const char* none = "") const {
    return error_ != nullptr && error_->message != nullptr ? error_->message : none;
  }
  void Clear() noexcept { g_clear_error(&error_); }

 private:
  GError* error_ = nullptr;
};

}  // namespace duvo3
