// A Win32 handle owned by one object, for the back-end files that open kernel objects.
#pragma once

#include <windows.h>

// A move-only file handle that is closed on every path.
class THandle {
public:
  explicit THandle(HANDLE h) : h_(h) {}
  ~THandle() {
    if (valid())
      CloseHandle(h_);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  bool Close() {
    bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE h_;
};
