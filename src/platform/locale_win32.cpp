#include "platform/locale.h"

#include <windows.h>

std::u16string AbbreviatedLanguageName(TLocaleId locale) {
  // At most four characters and the terminating zero.
  wchar_t name[5] = {};
  if (GetLocaleInfoW(locale, LOCALE_SABBREVLANGNAME, name, 5) == 0)
    return {};
  return std::u16string(reinterpret_cast<const char16_t*>(name));
}
