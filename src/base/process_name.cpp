/*
 * Matches a process-list entry by its file-name part or, failing that, its whole text, ignoring
 * ASCII case.
 */
#include "base/process_name.h"

#include "base/ascii_case.h"
#include "base/path_part.h"

bool ProcessNameMatches(std::u16string_view entry, std::u16string_view exe_name, std::u16string_view separators) {
  return SameTextIgnoringAsciiCase(FileNamePart(entry, separators), exe_name) ||
         SameTextIgnoringAsciiCase(entry, exe_name);
}
