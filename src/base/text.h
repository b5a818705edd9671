// The core's UTF-16 text and UTF-8, and integers as text.
#pragma once

#include <string>
#include <string_view>

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

// How many bytes from the start are UTF-8 without NUL: the whole text when it is.
size_t ValidUtf8Length(std::string_view bytes);

// Decimal text of an integer.
std::u16string IntToText(long long value);
