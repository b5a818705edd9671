/*
 * Splits paths into their folder and file-name parts, choosing which characters count as
 * separators.
 */
#include "platform/path.h"

#include "base/path_part.h"

bool IsPathSeparator(char16_t c) { return kFolderSeparators.find(c) != std::u16string_view::npos; }

std::u16string_view FileNameSeparators() {
  static const std::u16string separators{u'\\', u':', PathSeparator()};
  return separators;
}

// The ':' makes "C:a.exe" give "a.exe".
std::u16string BareFileName(std::u16string_view path) { return FileNamePart(path, FileNameSeparators()); }

std::u16string ExtractFileName(std::u16string_view path) { return FileNamePart(path, kFolderSeparators); }

std::u16string ExtractFilePath(std::u16string_view path) { return FolderPart(path, kFolderSeparators); }
