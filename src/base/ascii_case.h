// Comparison of names without regard to the letter case of ASCII letters, as the system
// compares resource names and the layout text compares its keywords.
#pragma once

#include <string_view>

// The letters a to z as capitals; every other unit as it is.
constexpr char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

bool SameTextIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
