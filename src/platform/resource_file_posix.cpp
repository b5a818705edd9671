#include "platform/resource_file.h"

#include "base/exception.h"
#include "platform/file_system.h"

namespace {

// Language modules are a few kilobytes; anything far larger is no module of ours.
constexpr int64_t kLargestModule = 16 * 1024 * 1024;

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
  // Read whole into memory: a mapping would fault if the file shrank under it.
  TFileSystem& files = FileSystem();
  std::optional<int64_t> size = files.FileExists(path) ? files.FileSize(path) : std::nullopt;
  if (!size || *size > kLargestModule)
    return nullptr;
  std::string bytes;
  try {
    bytes = files.ReadFile(path);
  } catch (const Exception&) {
    return nullptr;
  }
  auto file = std::make_unique<TPosixResourceFile>(std::move(bytes));
  if (!file->IsModule())
    return nullptr;
  return file;
}
