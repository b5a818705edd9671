#include "platform/process_name.h"

#include "platform/path.h"

namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
      return false;
  return true;
}

}  // namespace

bool ProcessNameMatches(std::u16string_view entry, std::u16string_view exe_name) {
  size_t start = entry.size();
  while (start > 0 && !IsPathSeparator(entry[start - 1]) && entry[start - 1] != u':')
    --start;
  return SameIgnoringAsciiCase(entry.substr(start), exe_name) ||
         SameIgnoringAsciiCase(entry, exe_name);
}
