// Large test files that take no disk space: the size is set, nothing is written.
#pragma once

#include <cstdint>
#include <filesystem>

// Creates (or truncates) the file and sets its size; throws std::runtime_error.
void MakeSparseFile(const std::filesystem::path& path, int64_t size);
