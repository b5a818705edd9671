#include "platform/resource_file.h"

#include <windows.h>

#include "platform/handle_win32.h"

namespace {

const wchar_t* ResourceNameArgument(const TResourceName& name) {
  if (const uint16_t* id = std::get_if<uint16_t>(&name))
    return MAKEINTRESOURCEW(*id);
  return reinterpret_cast<const wchar_t*>(std::get<std::u16string>(name).c_str());
}

class TWin32ResourceFile : public TResourceFile {
public:
  explicit TWin32ResourceFile(HMODULE module) : module_(module) {}

  std::optional<std::string_view> Find(const TResourceName& type, const TResourceName& name) const override {
    HRSRC found = FindResourceW(module_.get(), ResourceNameArgument(name), ResourceNameArgument(type));
    HGLOBAL loaded = found ? LoadResource(module_.get(), found) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!data)
      return std::nullopt;
    size_t size = SizeofResource(module_.get(), found);
    // The system checks where a resource starts, not where it ends: a damaged size must
    // not take us past the mapped file.
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(data, &region, sizeof region))
      return std::nullopt;
    const char* region_end = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (data >= region_end || size > static_cast<size_t>(region_end - data))
      return std::nullopt;
    return std::string_view(data, size);
  }

private:
  TOwned<HMODULE, FreeLibrary> module_;
};

}  // namespace

std::unique_ptr<TResourceFile> LoadResourceFile(const std::u16string& path) {
  // As a data file the system maps the file and runs nothing of it.
  HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module)
    return nullptr;
  return std::make_unique<TWin32ResourceFile>(module);
}
