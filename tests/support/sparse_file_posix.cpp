#include "support/sparse_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

void MakeSparseFile(const std::filesystem::path& path, int64_t size) {
  struct TFd {
    int fd;
    ~TFd() {
      if (fd >= 0)
        close(fd);
    }
  } file{open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0)
    throw std::runtime_error("cannot create " + path.string());
  if (ftruncate(file.fd, static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot size " + path.string());
}
