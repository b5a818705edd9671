#include "platform/upper_case.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include <cwctype>

namespace {

// The environment's character rules, made once and kept for the program's life.
locale_t UserCharacterLocale() {
  static locale_t locale = [] {
    locale_t found = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    // The C locale knows no letter beyond ASCII: take its UTF-8 form, as the text
    // conversions do.
    if (found && std::strcmp(nl_langinfo_l(CODESET, found), "ANSI_X3.4-1968") == 0) {
      freelocale(found);
      found = static_cast<locale_t>(0);
    }
    if (!found)
      found = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return found;
  }();
  return locale;
}

}  // namespace

std::u16string LocaleUpperCase(std::u16string_view text) {
  locale_t locale = UserCharacterLocale();
  std::u16string upper(text);
  for (char16_t& c : upper) {
    // Surrogate halves stay as they are: one unit must give one unit.
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    wint_t mapped = locale ? towupper_l(c, locale) : (c >= u'a' && c <= u'z' ? c - 32 : c);
    if (mapped <= 0xFFFF && !(mapped >= 0xD800 && mapped <= 0xDFFF))
      c = static_cast<char16_t>(mapped);
  }
  return upper;
}
