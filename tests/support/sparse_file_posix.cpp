/*
 * Creates or truncates the file with mode 0644 and extends it with ftruncate, which leaves a hole
 * instead of writing zeros; each failure throws with the path.
 */
#include "support/sparse_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/fd_posix.h"

void MakeSparseFile(const std::filesystem::path& path, int64_t size) {
  TFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0)
    throw std::runtime_error("cannot create " + path.string());
  if (ftruncate(file.get(), static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot size " + path.string());
}
