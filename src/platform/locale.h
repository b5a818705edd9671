// The system's abbreviated language name of a locale (ENU for 1033), as language modules
// are named.
#pragma once

#include <cstdint>
#include <span>
#include <string>

using TLocaleId = uint32_t;

// Win32: GetLocaleInfoW with LOCALE_SABBREVLANGNAME; POSIX: the table below. The empty
// text for a locale the system does not know.
std::u16string AbbreviatedLanguageName(TLocaleId locale);

// The common language identifiers and the names Windows gives them. POSIX answers from
// it; it is built on Windows too so that the tests can hold it against the system.
struct TLanguageAbbreviation {
  uint16_t Language;
  const char16_t* Name;
};
std::span<const TLanguageAbbreviation> CommonLanguageAbbreviations();
