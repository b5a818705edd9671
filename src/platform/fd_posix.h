// A POSIX file descriptor owned by one object and closed on every path, and the read and
// write loops that every back-end file shares.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

// Movable like a unique_ptr: the source is left empty and closes nothing.
class TFd {
public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0)
      close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  TFd(TFd&& other) noexcept : fd_(other.release()) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0)
        close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  // Gives the descriptor up to a caller who closes it.
  int release() { return std::exchange(fd_, -1); }
  // Closes now, so that a failing close is reported.
  int Close() {
    int rc = fd_ >= 0 ? close(fd_) : 0;
    fd_ = -1;
    return rc;
  }

private:
  int fd_;
};

// One read(2) that a signal does not cut short: the byte count, 0 at the end, or -1
// with errno set.
inline ssize_t ReadSome(int fd, char* buffer, size_t size) {
  ssize_t got;
  do
    got = read(fd, buffer, size);
  while (got < 0 && errno == EINTR);
  return got;
}

// Fills `buffer` with `size` bytes, fewer only at the end of the file: the byte count,
// or -1 with errno set (what was read before the failure is lost to the caller).
inline ssize_t ReadFull(int fd, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = ReadSome(fd, buffer + done, size - done);
    if (got < 0)
      return -1;
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Appends the rest of the file to `out`, block by block: 0 at the end of the file,
// EFBIG when `out` would grow past `limit` bytes, else the errno of the failing read.
// On failure `out` holds every whole block read before it, so that a caller can tell
// how far the file was read.
inline int ReadAll(int fd, std::string& out, size_t limit) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ReadSome(fd, buffer, sizeof buffer);
    if (got < 0)
      return errno;
    if (out.size() + static_cast<size_t>(got) > limit)
      return EFBIG;
    if (got == 0)
      return 0;
    out.append(buffer, static_cast<size_t>(got));
  }
}

// Writes all of `bytes`, going on after short and interrupted writes: 0, or the errno
// of the failing write (ENOSPC for a write that took nothing).
inline int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return errno;
    if (written == 0)
      return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}
