#include "platform/exception.h"

#include <cerrno>
#include <cstring>

#include "base/text.h"

std::u16string SystemErrorText(int code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not live in the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::u16string result = FromUtf8(text ? text : "");
  if (result.empty())
    result = u"Error " + FromUtf8(std::to_string(code));
  return result;
}

int LastOsErrorCode() { return errno; }
