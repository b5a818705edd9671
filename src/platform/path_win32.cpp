#include "platform/path.h"

#include <windows.h>

#include "platform/exception.h"

char16_t PathSeparator() { return u'\\'; }

std::u16string ProgramPath() {
  std::u16string buffer(MAX_PATH, u'\0');
  for (;;) {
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
