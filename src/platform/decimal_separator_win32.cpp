/*
 * Returns the first character of the user's decimal separator, or '.' when it cannot be read.
 */
#include "platform/decimal_separator.h"

#include <windows.h>

char16_t DecimalSeparator() {
  wchar_t text[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) > 1)
    return static_cast<char16_t>(text[0]);
  return u'.';
}
