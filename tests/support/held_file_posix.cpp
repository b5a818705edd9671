/*
 * Holds a file on Linux by setting the immutable inode flag through FS_IOC_GETFLAGS and
 * FS_IOC_SETFLAGS, and clears it again in Release or the destructor. Unavailable tries the flag on
 * a probe file in the folder and returns the error text, or an empty string when the flag works.
 * TLoadedLibrary always throws on this platform.
 */
#include "support/held_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/text.h"
#include "platform/fd_posix.h"
#include "platform/path.h"

namespace {

// Sets or clears the immutable attribute; the errno of the failure, or 0.
int SetImmutable(const std::u16string& path, bool immutable) {
  // Opening read-only is enough for both flag calls.
  TFd fd(open(ToUtf8(NativePath(path)).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return errno;
  int flags = 0;
  if (ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0)
    return errno;
  // Read, modify, write: only the immutable bit changes, and any other flags on the file stay as
  // they were.
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  if (ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) != 0)
    return errno;
  return 0;
}

}  // namespace

struct THeldFile::THolder {
  std::u16string path;
};

THeldFile::THeldFile(const std::u16string& path) : holder_(new THolder{path}) {
  if (int error = SetImmutable(path, true))
    throw std::runtime_error("cannot make " + ToUtf8(path) + " immutable: " + std::strerror(error));
}

THeldFile::~THeldFile() { Release(); }

void THeldFile::Release() {
  // holder_ is reset afterwards, so a second Release or the destructor after Release does nothing.
  // A failure to clear the flag is ignored.
  if (holder_)
    SetImmutable(holder_->path, false);
  holder_.reset();
}

std::string THeldFile::Unavailable(const std::u16string& folder) {
  // The folder is concatenated directly, so it must end with a separator.
  std::u16string probe = folder + u"immutable.probe";
  if (TFd fd(open(ToUtf8(NativePath(probe)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)); fd.get() < 0)
    return std::strerror(errno);
  int error = SetImmutable(probe, true);
  // The flag is cleared whether or not setting it worked, so that unlink can remove the probe.
  SetImmutable(probe, false);
  unlink(ToUtf8(NativePath(probe)).c_str());
  return error ? std::string("the immutable attribute: ") + std::strerror(error) : "";
}

struct TLoadedLibrary::THolder {};

TLoadedLibrary::TLoadedLibrary(const std::u16string&) {
  throw std::runtime_error("no libraries to load on this platform");
}

TLoadedLibrary::~TLoadedLibrary() = default;
