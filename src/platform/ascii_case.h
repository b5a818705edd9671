// Comparison of names without regard to the letter case of ASCII letters, as the system
// compares resource names and the layout text compares its keywords.
#pragma once

#include <string_view>

bool SameTextIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
