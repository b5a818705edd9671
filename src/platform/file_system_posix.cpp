#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/text.h"
#include "platform/exception.h"
#include "platform/fd_posix.h"
#include "platform/path.h"

namespace {

std::string Native(const std::u16string& path) { return ToUtf8(NativePath(path)); }

void WriteAll(int fd, std::string_view bytes, const std::u16string& path) {
  if (int error = ::WriteAll(fd, bytes))
    ThrowOsError(error, path);
}

// Copies the whole content of `in` to the empty file `out` as cp does: a shared copy of
// the blocks where the file system offers one, else a copy inside the kernel, else
// through a buffer of our own.
void CopyContent(int in, int out, const std::u16string& from, const std::u16string& to) {
  if (ioctl(out, FICLONE, in) == 0)
    return;
  size_t done = 0;
  for (;;) {
    ssize_t copied = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (copied > 0) {
      done += static_cast<size_t>(copied);
      continue;
    }
    if (copied < 0 && errno == EINTR)
      continue;
    // Nothing copied: a file system or file kind the call does not serve, or an empty
    // or size-less file, which the copy through the buffer reads to its end.
    if (done == 0)
      break;
    if (copied == 0)
      return;
    ThrowLastOsError(to);
  }
  std::string buffer(1 << 20, '\0');
  for (;;) {
    ssize_t got = ReadSome(in, buffer.data(), buffer.size());
    if (got < 0)
      ThrowLastOsError(from);
    if (got == 0)
      return;
    WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(got)), to);
  }
}

// Reads up to `size` bytes, fewer only at the end of the file.
size_t ReadFully(int fd, char* buffer, size_t size, const std::u16string& path) {
  ssize_t got = ReadFull(fd, buffer, size);
  if (got < 0)
    ThrowLastOsError(path);
  return static_cast<size_t>(got);
}

class TPosixFileReader : public TFileReader {
public:
  explicit TPosixFileReader(const std::u16string& path)
      : path_(path), fd_(open(Native(path).c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_.get() < 0)
      ThrowLastOsError(path);
  }
  size_t Read(char* buffer, size_t size) override { return ReadFully(fd_.get(), buffer, size, path_); }

private:
  std::u16string path_;
  TFd fd_;
};

class TPosixFileSystem : public TFileSystem {
public:
  bool FileExists(const std::u16string& path) override {
    struct stat st {};
    return stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  bool FolderExists(const std::u16string& path) override {
    struct stat st {};
    return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  std::optional<int64_t> FileSize(const std::u16string& path) override {
    // Measured through an open for reading, not the folder entry: a file that cannot be
    // read cannot be installed either. Non-blocking, so that a FIFO does not hang the open.
    TFd fd(open(Native(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return std::nullopt;
    return static_cast<int64_t>(st.st_size);
  }

  std::string ReadFile(const std::u16string& path) override { return ReadAll(*OpenToRead(path)); }

  std::unique_ptr<TFileReader> OpenToRead(const std::u16string& path) override {
    return std::make_unique<TPosixFileReader>(path);
  }

  void AppendToFile(const std::u16string& path, std::string_view bytes) override {
    TFd fd(open(Native(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.get() < 0)
      ThrowLastOsError(path);
    WriteAll(fd.get(), bytes, path);
    if (fd.Close() != 0)
      ThrowLastOsError(path);
  }

  void EraseFile(const std::u16string& path) override {
    // DeleteFileW refuses a folder and a read-only file (no write bit at all here).
    std::string native = Native(path);
    struct stat st {};
    if (stat(native.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode))
        ThrowOsError(EISDIR, path);
      if ((st.st_mode & 0222) == 0)
        ThrowOsError(EACCES, path);
    }
    if (unlink(native.c_str()) != 0)
      ThrowLastOsError(path);
  }

  void LinkFile(const std::u16string& from, const std::u16string& to) override {
    if (link(Native(from).c_str(), Native(to).c_str()) != 0)
      ThrowLastOsError(to);
  }

  void EraseEvenReadOnly(const std::u16string& path) override {
    if (unlink(Native(path).c_str()) != 0)
      ThrowLastOsError(path);
  }

  void RenameFile(const std::u16string& from, const std::u16string& to) override {
    // Refused in the kernel when the target exists, so no target can appear between a
    // test and the rename.
    std::string source = Native(from), target = Native(to);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return;
    int code = errno;
    if (code == EEXIST)
      ThrowOsError(code, to);
    if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP)
      ThrowOsError(code, from);
    // File systems without that rename: link + unlink refuses an existing target too.
    if (link(source.c_str(), target.c_str()) == 0) {
      if (unlink(source.c_str()) != 0) {
        code = errno;
        unlink(target.c_str());
        ThrowOsError(code, from);
      }
      return;
    }
    code = errno;
    if (code == EEXIST)
      ThrowOsError(code, to);
    // Nor hard links: test, then rename.
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0)
      ThrowOsError(EEXIST, to);
    if (rename(source.c_str(), target.c_str()) != 0)
      ThrowLastOsError(from);
  }

  void MoveReplacing(const std::u16string& from, const std::u16string& to) override {
    if (rename(Native(from).c_str(), Native(to).c_str()) != 0)
      ThrowLastOsError(from);
  }

  void Copy(const std::u16string& from, const std::u16string& to) override {
    TFd in(open(Native(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
      ThrowLastOsError(from);
    struct stat st {};
    if (fstat(in.get(), &st) != 0)
      ThrowLastOsError(from);
    TFd out(open(Native(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0)
      ThrowLastOsError(to);
    CopyContent(in.get(), out.get(), from, to);
    if (fchmod(out.get(), st.st_mode & 07777) != 0)
      ThrowLastOsError(to);
    if (out.Close() != 0)
      ThrowLastOsError(to);
  }

  void Flush(const std::vector<std::u16string>& paths) override {
    // One syncfs writes out every file and folder entry of a file system, far cheaper
    // than an fsync of each file and of each folder.
    std::set<dev_t> synced;
    for (const std::u16string& path : paths) {
      TFd fd(open(Native(path).c_str(), O_RDONLY | O_CLOEXEC));
      struct stat st {};
      if (fd.get() < 0 || fstat(fd.get(), &st) != 0)
        ThrowLastOsError(path);
      if (synced.insert(st.st_dev).second && syncfs(fd.get()) != 0)
        ThrowLastOsError(path);
    }
  }

  bool SameContent(const std::u16string& a, const std::u16string& b) override {
    TFd fa(open(Native(a).c_str(), O_RDONLY | O_CLOEXEC));
    if (fa.get() < 0)
      ThrowLastOsError(a);
    TFd fb(open(Native(b).c_str(), O_RDONLY | O_CLOEXEC));
    if (fb.get() < 0)
      ThrowLastOsError(b);
    std::string block_a(1 << 16, '\0'), block_b(1 << 16, '\0');
    for (;;) {
      size_t got_a = ReadFully(fa.get(), block_a.data(), block_a.size(), a);
      size_t got_b = ReadFully(fb.get(), block_b.data(), block_b.size(), b);
      if (got_a != got_b || std::memcmp(block_a.data(), block_b.data(), got_a) != 0)
        return false;
      if (got_a < block_a.size())
        return true;
    }
  }

  std::vector<std::u16string> FileNamesIn(const std::u16string& folder) override {
    std::string native = Native(folder);
    DIR* dir = opendir(native.c_str());
    if (!dir)
      ThrowLastOsError(folder);
    std::vector<std::u16string> names;
    while (const dirent* entry = readdir(dir)) {
      struct stat st {};
      bool file = entry->d_type == DT_REG ||
                  (entry->d_type == DT_UNKNOWN && fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode));
      if (file)
        names.push_back(FromUtf8(entry->d_name));
    }
    closedir(dir);
    return names;
  }
};

}  // namespace

TFileSystem& RealFileSystem() {
  static TPosixFileSystem instance;
  return instance;
}

bool IsFileInUseError(int code) {
  return code == EACCES || code == EPERM || code == EBUSY || code == ETXTBSY;
}
