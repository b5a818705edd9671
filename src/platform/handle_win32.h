// A Win32 handle owned by one object, for the back-end files that open kernel objects,
// registry keys, modules and searches: each is closed on every path.
#pragma once

#include <windows.h>

#include <utility>

// Owns one handle and closes it with `Closer` (CloseHandle, RegCloseKey, FreeLibrary,
// FindClose...). Movable like a unique_ptr: the source is left empty and closes nothing.
template <typename T, auto Closer>
class TOwned {
public:
  TOwned() = default;
  explicit TOwned(T h) : h_(h) {}
  ~TOwned() { Reset(); }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;
  TOwned(TOwned&& other) noexcept : h_(other.release()) {}
  TOwned& operator=(TOwned&& other) noexcept {
    if (this != &other) {
      Reset();
      h_ = other.release();
    }
    return *this;
  }

  // Win32 calls report failure with a null handle or with INVALID_HANDLE_VALUE, by call;
  // neither is ever an open handle.
  bool valid() const { return h_ != T{} && h_ != reinterpret_cast<T>(INVALID_HANDLE_VALUE); }
  explicit operator bool() const { return valid(); }
  T get() const { return h_; }

  // Closes what is held and lends the slot to a call that returns a handle through it.
  T* Out() {
    Reset();
    return &h_;
  }
  // Gives the handle up to a caller who closes it.
  T release() { return std::exchange(h_, T{}); }
  void Reset() {
    if (valid())
      Closer(h_);
    h_ = T{};
  }
  // Closes now, so that a failing close is reported: the closing call's own result.
  auto Close() { return Closer(std::exchange(h_, T{})); }

private:
  T h_{};
};

// A kernel object: file, event, mapping, process list snapshot.
using THandle = TOwned<HANDLE, CloseHandle>;
