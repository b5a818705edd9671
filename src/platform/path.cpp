#include "platform/path.h"

bool IsPathSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

static size_t AfterLastSeparator(std::u16string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsPathSeparator(path[i - 1]))
      return i;
  return 0;
}

std::u16string ExtractFileName(std::u16string_view path) {
  return std::u16string(path.substr(AfterLastSeparator(path)));
}

std::u16string ExtractFilePath(std::u16string_view path) {
  return std::u16string(path.substr(0, AfterLastSeparator(path)));
}
