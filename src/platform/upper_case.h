// Locale-aware upper-casing of UTF-16 text, as the system does it.
#pragma once

#include <string>
#include <string_view>

// The upper-case form of the text under the user's locale (CharUpperBuffW on Windows,
// towupper on POSIX). Characters outside the Basic Multilingual Plane stay as they are
// on POSIX.
std::u16string UpperCase(std::u16string_view text);
