/*
 * Compares names character by character, folding only ASCII a to z to upper case; accented letters
 * must match exactly.
 */
#include "platform/ascii_case.h"

bool SameTextIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i]))
      return false;
  return true;
}
