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

// The message of the failure being handled, empty for one without a message; called
// inside a catch block.
std::u16string CurrentFailureMessage();
