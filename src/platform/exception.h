// Failures of operating-system calls, as exceptions with the system's own text.
#pragma once

#include <string>

#include "base/exception.h"

// An operating-system call that failed: the system's code and its own description.
class EOsError : public Exception {
public:
  EOsError(int code, std::u16string message) : Exception(std::move(message)), Code(code) {}
  int Code;
};

// The system's description of an error code (FormatMessageW, strerror), never empty.
std::u16string SystemErrorText(int code);

// The calling thread's last OS error code (GetLastError, errno).
int LastOsErrorCode();

// EOsError for the last OS error, its text prefixed with what was tried.
[[noreturn]] void ThrowLastOsError(const std::u16string& what);
[[noreturn]] void ThrowOsError(int code, const std::u16string& what);
