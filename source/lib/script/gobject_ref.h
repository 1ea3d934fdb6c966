// Ownership of GObject references (JavaScriptCore values and contexts, GTK and WebKit objects).
#pragma once

#include <glib-object.h>

#include <utility>

namespace duvo3 {

// Owns one reference to a GObject and drops it with g_object_unref when it goes.
//
// The constructor adopts a pointer that already carries a reference of its own (what the
// C APIs document as "transfer full", e.g. every jsc_value_new_* result). A pointer that is
// only borrowed ("transfer none", e.g. a callback argument) is kept with GRef<T>::Retain,
// which takes a reference of its own. A floating reference (a fresh GtkWidget) is kept with
// GRef<T>::Sink. Copies take another reference; moves hand the one reference over.
template <typename T>
class GRef {
 public:
  GRef() noexcept = default;
  explicit GRef(T* adopted) noexcept : ptr_(adopted) {}

  static GRef Retain(T* borrowed) {
    if (borrowed) g_object_ref(borrowed);
    return GRef(borrowed);
  }
  static GRef Sink(T* floating) {
    if (floating) g_object_ref_sink(floating);
    return GRef(floating);
  }

  GRef(const GRef& other) noexcept : ptr_(other.ptr_) {
    if (ptr_) g_object_ref(ptr_);
  }
  GRef(GRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GRef() {
    if (ptr_) g_object_unref(ptr_);
  }

  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  // Hands the reference to a caller that takes ownership (a "transfer full" return).
  [[nodiscard]] T* release() noexcept { return std::exchange(ptr_, nullptr); }
  // Drops the current reference and adopts `adopted`.
  void reset(T* adopted = nullptr) noexcept { GRef(adopted).swap(*this); }
  void swap(GRef& other) noexcept { std::swap(ptr_, other.ptr_); }

 private:
  T* ptr_ = nullptr;
};

}  // namespace duvo3
