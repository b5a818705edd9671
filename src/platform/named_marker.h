// The named marker a running main application holds: a kernel object that lives while
// any process holds it and that the system releases when its last holder ends.
#pragma once

#include <string>

class TNamedMarker {
public:
  // Creates the marker of that exact name (letter case included), or opens it when it
  // exists already. Throws EOsError with the system's code and its description.
  explicit TNamedMarker(const std::u16string& name);
  ~TNamedMarker();
  TNamedMarker(const TNamedMarker&) = delete;
  TNamedMarker& operator=(const TNamedMarker&) = delete;

  // The marker existed before this object asked for it.
  bool AlreadyExisted() const { return already_existed_; }

private:
  bool already_existed_ = false;
  void* handle_ = nullptr;  // Win32: the mapping handle
  int fd_ = -1;             // POSIX: the socket bound to the name
};
