// The release manifest as lines of text: line ends, Ctrl-Z, code page, over-long lines
// and trimming.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class TFileReader;

// Reads the lines of the manifest one at a time, block by block from its file, each
// converted from the system code page when it is reached: however large the manifest,
// no more than a block and one line of the longest path's length are held. A line ends
// at LF or CR LF, a CR is never part of a line, and a Ctrl-Z (0x1A) ends the text. A
// byte-order mark is not recognised: it stays in the first line.
class TManifestLines {
public:
  // The reader must outlive the lines.
  explicit TManifestLines(TFileReader& reader);

  // The next line; false at the end of the text. A line longer than any path
  // (kLongestPath units) is never held whole: TooLong() then says so, and `line` holds
  // only its first kPreviewLength characters, each control character shown as '?'.
  bool Next(std::u16string& line);
  bool TooLong() const { return too_long_; }

  static constexpr size_t kPreviewLength = 80;

private:
  bool Fill();
  void Keep(std::string_view part);

  TFileReader& reader_;
  static constexpr size_t kBlockSize = 64 * 1024;
  std::unique_ptr<char[]> block_;  // the buffer of the reads
  std::string_view rest_;  // what the last read gave beyond the lines already read
  bool ended_ = false;     // the file's end or a Ctrl-Z has been reached
  std::string bytes_;      // the line being read, reused from line to line
  bool too_long_ = false;
};

// The text without the characters of code 32 or less at either end.
std::u16string TrimText(std::u16string_view text);
