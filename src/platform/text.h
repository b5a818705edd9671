// Conversions between the core's UTF-16 text and the system's narrow code page.
#pragma once

#include <string>
#include <string_view>

// The system's narrow code page: the ANSI code page on Windows, the locale's charset
// on POSIX (UTF-8 when the locale names none beyond ASCII). Used for the manifest and
// the run log.
std::string ToSystemCodePage(std::u16string_view text);
std::u16string FromSystemCodePage(std::string_view bytes);
