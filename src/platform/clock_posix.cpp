/*
 * Reads the local time to the millisecond and writes it in the C library's current locale, which
 * FreezeRegionalFormats sets once from the environment.
 */
#include "platform/clock.h"

#include <sys/time.h>

#include <clocale>
#include <ctime>

#include "platform/text.h"

TDateTime LocalNow() {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0; 999999 microseconds give 999 milliseconds.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
          local.tm_min,        local.tm_sec,     static_cast<int>(now.tv_usec / 1000)};
}

std::u16string DateTimeText(const TDateTime& when) {
  tm local{};
  local.tm_year = when.Year - 1900;
  local.tm_mon = when.Month - 1;
  local.tm_mday = when.Day;
  local.tm_hour = when.Hour;
  local.tm_min = when.Minute;
  local.tm_sec = when.Second;
  local.tm_isdst = -1;
  char buffer[128];
  // strftime returns 0 when the text would not fit in 128 bytes, which leaves the result empty.
  size_t length = strftime(buffer, sizeof buffer, "%x %X", &local);
  return FromSystemCodePage(std::string_view(buffer, length));
}

void FreezeRegionalFormats() { std::setlocale(LC_ALL, ""); }
