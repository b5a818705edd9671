// The release manifest as lines of text: line ends, Ctrl-Z, code page and trimming.
#pragma once

#include <string>
#include <string_view>

// Reads the lines of the manifest's bytes one at a time, each converted from the system
// code page when it is reached, so a large manifest is never held twice. A line ends at
// LF or CR LF, a CR is never part of a line, and a Ctrl-Z (0x1A) ends the text. A
// byte-order mark is not recognised: it stays in the first line. The bytes must outlive
// the reader.
class TManifestLines {
public:
  explicit TManifestLines(std::string_view bytes);

  // The next line; false at the end of the text.
  bool Next(std::u16string& line);

private:
  std::string_view rest_;
  std::string bytes_;  // the line being converted, reused from line to line
};

// The text without the characters of code 32 or less at either end.
std::u16string TrimText(std::u16string_view text);
