// Whether a file is a program or a library that Windows would load (a PE image), told by
// its bytes, never by its name: a release may ship a program under any extension.
#pragma once

#include <string>

#include "platform/file_system.h"

// The bytes begin with "MZ" and the offset at 0x3C points at the "PE\0\0" signature.
bool IsPeImage(TFileReader& reader);

// The same for a file, read through the file seam. Throws EOsError.
bool IsProgramFile(const std::u16string& path);
