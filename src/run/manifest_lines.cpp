#include "run/manifest_lines.h"

#include "platform/text.h"

TManifestLines::TManifestLines(std::string_view bytes) : rest_(bytes.substr(0, bytes.find('\x1A'))) {}

bool TManifestLines::Next(std::u16string& line) {
  if (rest_.empty())
    return false;
  size_t end = rest_.find('\n');
  bytes_.assign(rest_.substr(0, end));
  std::erase(bytes_, '\r');
  line = FromSystemCodePage(bytes_);
  rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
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
