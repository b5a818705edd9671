// Fuzz target: the PE resource reader, as the program uses it on a language module file:
// loaded through the file seam, every message of the catalogue looked up, and its window
// layout read onto the updater window. Every read stays inside the bytes of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/exception.h"
#include "formats/pe_resources.h"
#include "lang/component_reader.h"
#include "lang/language_module.h"
#include "platform/file_system.h"
#include "support/recording_form.h"

namespace {

const std::u16string kModulePath = u"/kelvo/update.ENU";

// The one file there is: the module, holding the fuzzer's input.
class TModuleFile : public TFileSystem {
public:
  std::string Bytes;

  bool FileExists(const std::u16string& path) override { return path == kModulePath; }
  bool FolderExists(const std::u16string&) override { return false; }
  std::optional<int64_t> FileSize(const std::u16string& path) override {
    return path == kModulePath ? std::optional<int64_t>(Bytes.size()) : std::nullopt;
  }
  std::string ReadFile(const std::u16string& path) override {
    if (path != kModulePath)
      throw Exception(u"no such file");
    return Bytes;
  }
  void AppendToFile(const std::u16string&, std::string_view) override { __builtin_trap(); }
  void EraseFile(const std::u16string&) override { __builtin_trap(); }
  void RenameFile(const std::u16string&, const std::u16string&) override { __builtin_trap(); }
  void MoveReplacing(const std::u16string&, const std::u16string&) override { __builtin_trap(); }
  void Copy(const std::u16string&, const std::u16string&) override { __builtin_trap(); }
};

TModuleFile* file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  file = new TModuleFile;
  static TScopedFileSystem scoped(*file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  file->Bytes.assign(reinterpret_cast<const char*>(data), size);
  auto module = LoadResourceModule(kModulePath);
  if (!module)
    return 0;
  for (TMessageNumber number = 65120; number <= 65191; ++number)
    module->Text(number);
  module->Text(0);
  module->Text(65535);
  module->RawData(u"TFORM");
  if (auto layout = module->RawData(u"TFORMUPDATER")) {
    auto form = MakeUpdaterWindowDouble();
    try {
      TAsInheritedReader(*layout).ReadRootComponent(*form);
    } catch (const Exception&) {
    }
  }
  return 0;
}
