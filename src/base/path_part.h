// The file-name and folder parts of a path text. Which characters end a folder name is
// the caller's rule, given as the set of those characters.
#pragma once

#include <string>
#include <string_view>

// What follows the last of `separators`: the whole path when it holds none.
std::u16string FileNamePart(std::u16string_view path, std::u16string_view separators);

// The path up to and with its last separator: empty when it holds none.
std::u16string FolderPart(std::u16string_view path, std::u16string_view separators);
