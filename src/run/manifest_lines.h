// The release manifest as lines of text: line ends, Ctrl-Z, code page and trimming.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of the manifest's bytes, each converted from the system code page. A line
// ends at LF or CR LF, a CR is never part of a line, and a Ctrl-Z (0x1A) ends the text.
// A byte-order mark is not recognised: it stays in the first line.
std::vector<std::u16string> ManifestLines(std::string_view bytes);

// The text without the characters of code 32 or less at either end.
std::u16string TrimText(std::u16string_view text);
