#include "run/file_size_of.h"

#include "platform/file_system.h"

int64_t FileSizeOf(const std::u16string& FileName) {
  // A 32-bit measure would refuse every good file of 2 GiB or more, and accept a damaged
  // one whose size differs by a multiple of 4 GiB.
  return FileSystem().FileSize(FileName).value_or(0);
}
