/*
 * Upper-cases a copy in place with CharUpperBuffW; empty text skips the call.
 */
#include "platform/upper_case.h"

#include <windows.h>

std::u16string LocaleUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  if (!upper.empty())
    CharUpperBuffW(reinterpret_cast<wchar_t*>(upper.data()), static_cast<DWORD>(upper.size()));
  return upper;
}
