// The Windows program's defences against files planted beside it: DLLs are looked for in
// the system folder only, and a language module is mapped as data, none of its code run.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

#include "platform/path.h"
#include "platform/process_hardening.h"
#include "platform/resource_file.h"
#include "support/built_modules.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// A copy of the DLL with code beside the test program, under a name no system DLL has.
class TPlantedDll {
public:
  explicit TPlantedDll(const std::u16string& name)
      : Path(ExtractFilePath(ProgramPath()) + name), Trace(Path + u".ran") {
    fs::copy_file(ToFsPath(BuiltModule(u"module_with_code.dll")), ToFsPath(Path),
                  fs::copy_options::overwrite_existing);
    fs::remove(ToFsPath(Trace));
  }
  ~TPlantedDll() {
    std::error_code ignored;
    fs::remove(ToFsPath(Path), ignored);
    fs::remove(ToFsPath(Trace), ignored);
  }
  bool CodeRan() const { return fs::exists(ToFsPath(Trace)); }

  const std::u16string Path, Trace;
};

}  // namespace

TEST(ProcessHardening, ALanguageModuleIsMappedWithoutRunningItsCode) {
  TPlantedDll planted(u"update.XYZ");
  EXPECT_NE(LoadResourceFile(planted.Path), nullptr) << "any PE file loads as data";
  EXPECT_FALSE(planted.CodeRan());

  // The same file loaded as a library does run: the trace above can show it.
  HMODULE as_code = LoadLibraryW(W(planted.Path));
  ASSERT_NE(as_code, nullptr);
  FreeLibrary(as_code);
  EXPECT_TRUE(planted.CodeRan());
}

TEST(ProcessHardening, ADllBesideTheProgramIsNotFoundByNameOnceRestricted) {
  TPlantedDll planted(u"planted_by_a_download.dll");
  // Before: the program's own folder is searched, so the planted DLL loads by its name.
  HMODULE before = LoadLibraryW(L"planted_by_a_download.dll");
  ASSERT_NE(before, nullptr);
  FreeLibrary(before);
  fs::remove(ToFsPath(planted.Trace));

  RestrictDllSearchToSystemFolder();
  EXPECT_EQ(LoadLibraryW(L"planted_by_a_download.dll"), nullptr);
  EXPECT_FALSE(planted.CodeRan());
  HMODULE system_dll = LoadLibraryW(L"version.dll");
  EXPECT_NE(system_dll, nullptr) << "system DLLs still load";
  if (system_dll)
    FreeLibrary(system_dll);
}
#endif
