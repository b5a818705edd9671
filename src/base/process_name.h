// How an entry of the process list is matched against an executable file name.
#pragma once

#include <string_view>

// True when the file-name part of `entry` (after the last of `separators`), or else the
// whole entry, equals `exe_name` with the letters a to z taken as upper case; every
// other character must match as it is.
bool ProcessNameMatches(std::u16string_view entry, std::u16string_view exe_name, std::u16string_view separators);
