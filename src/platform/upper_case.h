// Upper-casing by the user's locale rules, one UTF-16 unit for one.
#pragma once

#include <string>
#include <string_view>

// The text in upper case by the user's locale (Win32 CharUpperBuffW; POSIX the
// environment's locale, else C.UTF-8). Each unit maps to one unit, so positions in the
// result are positions in the text.
std::u16string LocaleUpperCase(std::u16string_view text);
