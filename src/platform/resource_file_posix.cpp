#include "platform/resource_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path.h"
#include "platform/text.h"

namespace {

// Language modules are a few kilobytes; anything far larger is no module of ours.
constexpr off_t kLargestModule = 16 * 1024 * 1024;

class TFd {
public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0)
      close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

// The file is read into memory whole: a mapping would fault if the file shrank under it.
std::optional<std::string> ReadModuleBytes(const std::u16string& path) {
  TFd fd(open(ToUtf8(NativePath(path)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestModule)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return std::nullopt;
    if (got == 0)
      break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

class TPosixResourceFile : public TResourceFile {
public:
  explicit TPosixResourceFile(std::string bytes) : bytes_(std::move(bytes)), resources_(TPeResources::Open(bytes_)) {}
  bool IsModule() const { return resources_.has_value(); }

  std::optional<std::string_view> Find(const TResourceName& type, const TResourceName& name) const override {
    return resources_->Find(type, name);
  }

private:
  const std::string bytes_;  // declared first: the reader views these bytes
  const std::optional<TPeResources> resources_;
};

}  // namespace

std::unique_ptr<TResourceFile> LoadResourceFile(const std::u16string& path) {
  auto bytes = ReadModuleBytes(path);
  if (!bytes)
    return nullptr;
  auto file = std::make_unique<TPosixResourceFile>(std::move(*bytes));
  if (!file->IsModule())
    return nullptr;
  return file;
}
