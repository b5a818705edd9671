/*
 * Splits a path at its last separator: the file name is what follows it, the folder what precedes
 * and includes it.
 */
#include "base/path_part.h"

namespace {

// Index just past the last separator, or 0 when there is none: "a/b" with "/" gives 2.
size_t FileNameStart(std::u16string_view path, std::u16string_view separators) {
  size_t last = path.find_last_of(separators);
  return last == std::u16string_view::npos ? 0 : last + 1;
}

}  // namespace

std::u16string FileNamePart(std::u16string_view path, std::u16string_view separators) {
  return std::u16string(path.substr(FileNameStart(path, separators)));
}

std::u16string FolderPart(std::u16string_view path, std::u16string_view separators) {
  return std::u16string(path.substr(0, FileNameStart(path, separators)));
}
