/*
 * Windows forms of the path functions: the program's path is asked of the system, paths pass
 * through unchanged, and identities are upper-cased.
 */
#include "platform/path.h"

#include <windows.h>

#include "platform/exception.h"
#include "platform/upper_case.h"

char16_t PathSeparator() { return u'\\'; }

std::u16string ProgramPath() {
  std::u16string buffer(MAX_PATH, u'\0');
  for (;;) {
    // A truncated path returns the full buffer size, so the buffer doubles from 260 to 520 and the
    // call is tried again.
    DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer.data()),
                                      static_cast<DWORD>(buffer.size()));
    if (length == 0)
      ThrowLastOsError(u"GetModuleFileNameW");
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string NativePath(std::u16string_view path) { return std::u16string(path); }

std::u16string PathIdentity(std::u16string_view path) {
  // With '/' made '\', "c:/a" and "C:\A" give one identity.
  std::u16string identity = LocaleUpperCase(path);
  for (char16_t& c : identity)
    if (c == u'/')
      c = u'\\';
  return identity;
}
