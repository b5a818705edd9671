/*
 * Compares two texts unit by unit after turning ASCII small letters into capitals.
 */
#include "base/ascii_case.h"

#include <algorithm>

bool SameTextIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b, {}, AsciiUpper, AsciiUpper);
}
