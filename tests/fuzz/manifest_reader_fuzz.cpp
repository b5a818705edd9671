// Fuzz target: the release manifest reader, whole, on the three sections a run reads. The
// manifest and the download folder are faked through the file seam; the settings are a
// real hive file. Whatever the manifest says, every pair it yields stays inside the
// folders the settings name, and the two lists stay of equal length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "base/exception.h"
#include "base/text.h"
#include "platform/file_system.h"
#include "platform/main_thread.h"
#include "platform/path.h"
#include "run/exec.h"
#include "run/manifest_entry.h"

namespace {

const std::u16string kInstall = u"/kelvo/install/";
const std::u16string kDownload = u"/kelvo/download/";
const std::u16string kKelvo64 = u"/kelvo/kelvo64/";
const std::u16string kAscom = u"/kelvo/ascom/";

// The manifest is the fuzzer's input; every other file exists unless its name holds
// "missing", and measures the size the hive records for every name it knows, unless its
// name holds "damaged".
class TManifestFiles : public TFileSystem {
public:
  std::string Manifest;

  bool FileExists(const std::u16string& path) override { return path.find(u"missing") == std::u16string::npos; }
  bool FolderExists(const std::u16string&) override { return true; }
  std::optional<int64_t> FileSize(const std::u16string& path) override {
    return path.find(u"damaged") == std::u16string::npos ? 32 : 7;
  }
  std::string ReadFile(const std::u16string& path) override {
    if (path != kDownload + u"current_release.txt")
      throw Exception(u"not the manifest: " + path);
    return Manifest;
  }
  void AppendToFile(const std::u16string&, std::string_view) override {}
  void EraseFile(const std::u16string&) override { __builtin_trap(); }
  void RenameFile(const std::u16string&, const std::u16string&) override { __builtin_trap(); }
  void MoveReplacing(const std::u16string&, const std::u16string&) override { __builtin_trap(); }
  void Copy(const std::u16string&, const std::u16string&) override { __builtin_trap(); }
};

class TSilentWindow : public TUpdaterWindow {
public:
  void SetStatusText(const std::u16string&) override {}
  void AppendLogLine(const std::u16string&) override {}
  void ShowMessageBox(const std::u16string&) override {}
};

TManifestFiles* files;
TSilentWindow* window;

// The rest after `folder`, when `path` lies in it and does not climb out of it.
bool InsideFolder(const std::u16string& path, const std::u16string& folder) {
  return path.starts_with(folder) && path.size() > folder.size() &&
         !ReachesOutsideFolder(std::u16string_view(path).substr(folder.size()));
}

void CheckPairs(const TfilesLists& lists, const std::u16string& source_folder) {
  if (lists.FileListOrg.size() != lists.FileListDest.size())
    __builtin_trap();
  for (size_t i = 0; i < lists.FileListOrg.size(); ++i) {
    const std::u16string& destination = lists.FileListDest[i];
    if (!InsideFolder(lists.FileListOrg[i], source_folder))
      __builtin_trap();
    if (!InsideFolder(destination, kInstall) && !InsideFolder(destination, kKelvo64) &&
        !InsideFolder(destination, kAscom))
      __builtin_trap();
  }
}

std::string RegText(const char* name, const std::u16string& folder) {
  return std::string("\"") + name + "\"=\"\\\"" + ToUtf8(folder) + "\\\"\"\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A hive of our own, naming the placeholder folders and a few expected sizes.
  std::filesystem::path home = std::filesystem::temp_directory_path() / ("update-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "kelvo");
  std::ofstream(home / "kelvo" / "registry.reg", std::ios::binary)
      << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n"
      << RegText("kelvo64_exepath", kKelvo64) << RegText("ASCOM_exepath", kAscom)
      << "\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\r\n"
         "\"kelvo.exe\"=\"32\"\r\n\"chart.dll\"=\"32\"\r\n\"kelvo64@.exe\"=\"32\"\r\n";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  MainThreadQueue().Bind(nullptr);
  files = new TManifestFiles;
  window = new TSilentWindow;
  static TScopedFileSystem scoped(*files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  files->Manifest.assign(reinterpret_cast<const char*>(data), size);
  TExec exec(*window);
  exec.Exe_Path = kInstall;
  exec.User_Path = kDownload;
  TfilesLists lists;
  exec.LoadLocalFilesToReplace(kDownload, u"[LocalFiles]", u"[end]", lists, true);
  exec.LoadLocalFilesToReplace(kDownload, u"[ExtraLocalFiles]", u"[end]", lists, true);
  CheckPairs(lists, kDownload);
  lists.Clear();
  exec.LoadLocalFilesToReplace(kInstall, u"[DeleteLocalFiles]", u"[end]", lists, false);
  CheckPairs(lists, kInstall);
  return 0;
}
