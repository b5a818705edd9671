// Failures as exceptions that carry one message text.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::u16string message);
  const std::u16string& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

private:
  std::u16string message_;
  std::string utf8_;
};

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

// The message of the failure being handled, empty for one without a message; called
// inside a catch block.
std::u16string CurrentFailureMessage();
