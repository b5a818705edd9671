#include "run/manifest_lines.h"

#include "platform/text.h"

std::vector<std::u16string> ManifestLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::u16string> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string line(bytes.substr(0, end));
    std::erase(line, '\r');
    lines.push_back(FromSystemCodePage(line));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return lines;
}

std::u16string TrimText(std::u16string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && text[first] <= u' ')
    ++first;
  while (last > first && text[last - 1] <= u' ')
    --last;
  return std::u16string(text.substr(first, last - first));
}
