// The measured size of a downloaded file, for the size check of the manifest reader.
#pragma once

#include <cstdint>
#include <string>

// The file's true size in bytes (all 64 bits), or 0 when it cannot be measured.
int64_t FileSizeOf(const std::u16string& FileName);
