#include "platform/locale.h"

std::u16string AbbreviatedLanguageName(TLocaleId locale) {
  // The sort order bits above the language do not change the language's name.
  if (locale > 0xFFFFF)
    return {};
  uint16_t language = static_cast<uint16_t>(locale & 0xFFFF);
  for (const TLanguageAbbreviation& known : CommonLanguageAbbreviations())
    if (known.Language == language)
      return known.Name;
  return {};
}
