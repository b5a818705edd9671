#include "platform/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include "base/text.h"

// The LC_NUMERIC of the user's environment (LC_ALL, LC_NUMERIC, LANG), whatever locale
// the program itself has set.
char16_t DecimalSeparator() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (!user)
    return u'.';
  std::u16string radix = FromUtf8(nl_langinfo_l(RADIXCHAR, user));
  freelocale(user);
  return radix.empty() ? u'.' : radix.front();
}
