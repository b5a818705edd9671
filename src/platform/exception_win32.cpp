/*
 * Turns a Win32 error code into the system's message text, trimmed, with a numbered fallback.
 */
#include "platform/exception.h"

#include <windows.h>

#include "base/text.h"

std::u16string SystemErrorText(int code) {
  wchar_t* buffer = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
  // buffer; LocalFree releases it once it is copied.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length > 0 && buffer)
    text.assign(reinterpret_cast<const char16_t*>(buffer), length);
  LocalFree(buffer);
  // System texts end in a line break and blanks, which are removed.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
    text.pop_back();
  if (text.empty())
    text = u"System error " + FromUtf8(std::to_string(code));
  return text;
}

int LastOsErrorCode() { return static_cast<int>(GetLastError()); }
