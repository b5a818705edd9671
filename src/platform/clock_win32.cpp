/*
 * Formats dates and times with the short-date and time patterns that FreezeRegionalFormats copies.
 * Until that call, or when a pattern could not be read, the user's current setting is used at each
 * call.
 */
#include "platform/clock.h"

#include <windows.h>

#include <string>

namespace {

// Patterns taken at start; empty means "the user's current setting".
std::wstring frozen_date_pattern;
std::wstring frozen_time_pattern;

std::wstring LocalePattern(LCTYPE type) {
  wchar_t buffer[128];
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  // The returned length counts the terminating null. Both 0, a failure, and 1, an empty pattern,
  // give an empty string, which Format reads as "not frozen".
  return length > 1 ? std::wstring(buffer, static_cast<size_t>(length - 1)) : std::wstring();
}

std::u16string Format(bool date, const SYSTEMTIME& when) {
  wchar_t buffer[128];
  const std::wstring& pattern = date ? frozen_date_pattern : frozen_time_pattern;
  const wchar_t* format = pattern.empty() ? nullptr : pattern.c_str();
  // DATE_SHORTDATE is passed only when no pattern is given; for the time, a null pattern already
  // means the user's default.
  int length = date ? GetDateFormatW(LOCALE_USER_DEFAULT, format ? 0 : DATE_SHORTDATE, &when,
                                     format, buffer, 128)
                    : GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &when, format, buffer, 128);
  // The length includes the null. A failure, including a text longer than 128 characters, gives 0
  // and so the empty text.
  if (length <= 1)
    return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length - 1));
}

}  // namespace

TDateTime LocalNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

std::u16string DateTimeText(const TDateTime& when) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(when.Year);
  st.wMonth = static_cast<WORD>(when.Month);
  st.wDay = static_cast<WORD>(when.Day);
  st.wHour = static_cast<WORD>(when.Hour);
  st.wMinute = static_cast<WORD>(when.Minute);
  st.wSecond = static_cast<WORD>(when.Second);
  // The date and the time are joined by a blank; milliseconds are not shown.
  return Format(true, st) + u" " + Format(false, st);
}

void FreezeRegionalFormats() {
  frozen_date_pattern = LocalePattern(LOCALE_SSHORTDATE);
  frozen_time_pattern = LocalePattern(LOCALE_STIMEFORMAT);
}
