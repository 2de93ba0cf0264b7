#pragma once
// A value that one thread writes whole and other threads read without a lock: every access is
// a relaxed atomic load or store, so a reader sees either the old or the new value, never a
// torn one. On x86-64 these are plain moves.
#include <atomic>

template <typename T>
class RelaxedValue {
 public:
  RelaxedValue() noexcept : v(T{}) {}
  RelaxedValue(T x) noexcept : v(x) {}  // NOLINT: converts like the plain value it stands for
  RelaxedValue(const RelaxedValue& o) noexcept : v(o.Get()) {}
  RelaxedValue& operator=(const RelaxedValue& o) noexcept {
    Set(o.Get());
    return *this;
  }
  RelaxedValue& operator=(T x) noexcept {
    Set(x);
    return *this;
  }
  operator T() const noexcept { return Get(); }  // NOLINT

  T Get() const noexcept { return v.load(std::memory_order_relaxed); }
  void Set(T x) noexcept { v.store(x, std::memory_order_relaxed); }

 private:
  std::atomic<T> v;
};
