/*
 * Matches a process entry against an executable name, ignoring ASCII case, by its part after the
 * last separator or ':', or whole.
 */
#include "platform/process_name.h"

#include "platform/ascii_case.h"
#include "platform/path.h"

bool ProcessNameMatches(std::u16string_view entry, std::u16string_view exe_name) {
  size_t start = entry.size();
  while (start > 0 && !IsPathSeparator(entry[start - 1]) && entry[start - 1] != u':')
    --start;
  return SameTextIgnoringAsciiCase(entry.substr(start), exe_name) ||
         SameTextIgnoringAsciiCase(entry, exe_name);
}
