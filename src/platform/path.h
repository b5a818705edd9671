// Path texts: separators, the program's own path, and the file layer's native form.
#pragma once

#include <string>
#include <string_view>

// The longest path the system accepts, in UTF-16 units (Windows' long-path limit).
inline constexpr size_t kLongestPath = 32767;

// The separator this platform writes: '\' on Windows, '/' on POSIX.
char16_t PathSeparator();

// Both '\' and '/' separate folders: a backslash in a manifest entry is a folder
// separator on every platform, and Windows takes '/' as one too.
inline constexpr std::u16string_view kFolderSeparators = u"\\/";
bool IsPathSeparator(char16_t c);

// What ends the folders before the bare file name that the manifest's expected sizes and
// the process list go by: '\' and a drive's ':', and on POSIX its own '/' as well.
std::u16string_view FileNameSeparators();

// The bare file name: the part after the last of FileNameSeparators().
std::u16string BareFileName(std::u16string_view path);

// The file-name part of a path, after the last folder separator.
std::u16string ExtractFileName(std::u16string_view path);

// The folder part of a path, with its trailing separator (empty when there is none).
std::u16string ExtractFilePath(std::u16string_view path);

// Full path of the running program's executable file.
std::u16string ProgramPath();

// The path as the OS wants it: on POSIX each '\' becomes '/'.
std::u16string NativePath(std::u16string_view path);

// The form in which two spellings of one file's path are equal: upper-cased on Windows,
// whose file names ignore letter case, with one separator; on POSIX the native form.
std::u16string PathIdentity(std::u16string_view path);
