#include "platform/upper_case.h"

#include <cwctype>

std::u16string UpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;  // half of a surrogate pair
    wint_t mapped = std::towupper(static_cast<wint_t>(c));
    if (mapped <= 0xFFFF && (mapped < 0xD800 || mapped > 0xDFFF))
      c = static_cast<char16_t>(mapped);
  }
  return upper;
}
