#include "run/manifest_lines.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

// No code page takes more than 4 bytes for a UTF-16 unit, so a line of more bytes than
// this is longer than any path without being converted.
constexpr size_t kMostLineBytes = 4 * kLongestPath;

// The first characters of an over-long line as a log line shows them: never half a
// surrogate pair, and no control character that would break or garble the line.
std::u16string Preview(std::u16string text) {
  if (text.size() > TManifestLines::kPreviewLength) {
    size_t cut = TManifestLines::kPreviewLength;
    if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
      --cut;
    text.resize(cut);
  }
  for (char16_t& c : text)
    if (c < u' ' || c == 0x7F)
      c = u'?';
  return text;
}

}  // namespace

TManifestLines::TManifestLines(TFileReader& reader)
    : reader_(reader), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

bool TManifestLines::Fill() {
  if (ended_)
    return false;
  rest_ = std::string_view(block_.get(), reader_.Read(block_.get(), kBlockSize));
  if (size_t ctrl_z = rest_.find('\x1A'); ctrl_z != std::string_view::npos) {
    rest_ = rest_.substr(0, ctrl_z);
    ended_ = true;
  } else if (rest_.empty()) {
    ended_ = true;
  }
  return !rest_.empty();
}

void TManifestLines::Keep(std::string_view part) {
  while (!part.empty()) {
    const size_t cr = part.find('\r');
    const std::string_view piece = part.substr(0, cr);
    const size_t room = kMostLineBytes - bytes_.size();
    if (piece.size() > room) {
      bytes_.append(piece.substr(0, room));
      too_long_ = true;
      return;
    }
    bytes_.append(piece);
    if (cr == std::string_view::npos)
      return;
    part.remove_prefix(cr + 1);
  }
}

bool TManifestLines::Next(std::u16string& line) {
  bytes_.clear();
  too_long_ = false;
  if (rest_.empty() && !Fill())
    return false;
  for (;;) {
    size_t end = rest_.find('\n');
    Keep(rest_.substr(0, end));
    if (end != std::string_view::npos) {
      rest_.remove_prefix(end + 1);
      break;
    }
    rest_ = {};
    if (!Fill())
      break;
  }
  // The head of an over-long line is enough for its preview: no more than 4 bytes a unit.
  if (too_long_)
    bytes_.resize(std::min(bytes_.size(), 4 * (kPreviewLength + 1)));
  line = FromSystemCodePage(bytes_);
  if (!too_long_ && line.size() > kLongestPath)
    too_long_ = true;
  if (too_long_)
    line = Preview(std::move(line));
  return true;
}

std::u16string TrimText(std::u16string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] <= u' ')
    ++first;
  while (last > first && text[last - 1] <= u' ')
    --last;
  return std::u16string(text.substr(first, last - first));
}
