// Counted references to objects of the archive library's interface kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "lib/archive/seven_zip_interfaces.h"

namespace duvo3::sz {

// Holds one reference; releases it when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes a new reference to `object`.
  explicit ComPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Takes over a reference the caller already owns (one handed out by the library).
  static ComPtr Adopt(T* object) {
    ComPtr result;
    result.object_ = object;
    return result;
  }

  void Reset() {
    if (object_) std::exchange(object_, nullptr)->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // The address for an out-parameter; drops what is held first.
  T** Receive() {
    Reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

// The reference count of our own objects handed to the library. The library may take and drop
// references on its worker threads, hence the atomic. The count starts at 0; the creator takes
// the first reference.
class RefCount {
 public:
  std::uint32_t Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<std::uint32_t> count_{0};
};

// Writes `self` cast to the interface asked for into `out`, taking a reference, when the id is
// one of `Ifaces`; otherwise answers "no interface". The first interface also answers IUnknown.
template <typename Self, typename First, typename... Rest>
struct InterfaceTable {
  static HResult Query(Self* self, const Guid& iid, void** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    if (iid == kIidUnknown) {
      *out = static_cast<IUnknownIface*>(static_cast<typename First::Type*>(self));
    } else {
      Find<First, Rest...>(self, iid, out);
    }
    if (!*out) return kNoInterface;
    self->AddRef();
    return kOk;
  }

 private:
  template <typename E, typename... More>
  static void Find(Self* self, const Guid& iid, void** out) {
    if (iid == E::kId) {
      *out = static_cast<typename E::Type*>(self);
      return;
    }
    if constexpr (sizeof...(More) > 0) Find<More...>(self, iid, out);
  }
};

// One row of an InterfaceTable: the interface id and the base class that answers it.
template <typename Iface, const Guid& Id>
struct Answers {
  using Type = Iface;
  static constexpr const Guid& kId = Id;
};

}  // namespace duvo3::sz
