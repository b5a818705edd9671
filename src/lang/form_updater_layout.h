// The built-in French layout of the updater window, in the layout text of
// component_reader.h; the program module answers for "TFORMUPDATER" with it.
#pragma once

#include <string_view>

extern const std::string_view kFormUpdaterLayout;
