#include "platform/path.h"

#include <unistd.h>

#include <string>

#include "base/text.h"
#include "platform/exception.h"

char16_t PathSeparator() { return u'/'; }

std::u16string ProgramPath() {
  // Read once: the run log asks for it on every line, and the program file stays where
  // it was started from for the life of the process.
  static const std::u16string path = [] {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
      ThrowLastOsError(u"/proc/self/exe");
    buffer.resize(static_cast<size_t>(length));
    return FromUtf8(buffer);
  }();
  return path;
}

std::u16string NativePath(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& c : out)
    if (c == u'\\')
      c = u'/';
  return out;
}

std::u16string PathIdentity(std::u16string_view path) { return NativePath(path); }
