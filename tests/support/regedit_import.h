// Imports a .reg text into the current user's registry with the system's own regedit
// (Windows only), to check that our reading of a .reg file matches the system's.
#pragma once

#include <string>

// `reg_text`: UTF-8 .reg text. Throws std::runtime_error when regedit fails.
void ImportWithRegedit(const std::string& reg_text);
