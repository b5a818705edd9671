/*
 * Make checks that root does not exist, creates the three folders, and writes each file three
 * times: the new copy, filled with 'n', into download, and the installed copy and its .old backup,
 * both filled with 'o', into install. It adds each name to the manifest between [LocalFiles] and
 * [end] and records its size under the hive's files key. The static helpers give the benchmarks
 * the same paths Make used.
 */
#include "support/release_fixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check after the write covers a failed open as well, because the stream's failure state
  // persists.
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

// A .reg string value as the store keeps texts: between double quotes, escaped.
std::string RegQuotedText(const std::string& name, const std::string& text) {
  // For example, RegQuotedText("ExecPath", "/r/install/") gives "ExecPath"="\"/r/install/\"": the
  // text is wrapped in escaped quotes inside the .reg string.
  return "\"" + name + "\"=\"\\\"" + text + "\\\"\"\n";
}

std::string Folder(const fs::path& path) { return path.string() + "/"; }

}  // namespace

std::string TReleaseFixture::FileName(int i) {
  char name[32];
  // The number is padded to six digits: i = 42 gives file000042.dll, and i = 1000000 gives seven
  // digits, which still fit in the buffer.
  std::snprintf(name, sizeof name, "file%06d.dll", i);
  return name;
}

std::u16string TReleaseFixture::DownloadFolder(const fs::path& root) { return (root / "download").u16string() + u"/"; }

std::u16string TReleaseFixture::InstallFolder(const fs::path& root) { return (root / "install").u16string() + u"/"; }

fs::path TReleaseFixture::ConfigHome(const fs::path& root) { return root / "config"; }

void TReleaseFixture::Make(const fs::path& root, int count, uintmax_t file_size) {
  // Refusing an existing root means no earlier layout's files or hive can mix with this one.
  if (fs::exists(root))
    throw std::runtime_error(root.string() + " exists already");
  const fs::path download = root / "download", install = root / "install";
  const fs::path kelvo = ConfigHome(root) / "kelvo";
  for (const fs::path& folder : {download, install, kelvo})
    fs::create_directories(folder);

  // New and old contents differ ('n' against 'o') but share the one size the hive records.
  const std::string new_bytes(file_size, 'n'), old_bytes(file_size, 'o');
  std::string manifest = "Release\r\n[LocalFiles]\r\n";
  std::string sizes;
  for (int i = 0; i < count; ++i) {
    const std::string name = FileName(i);
    WriteFile(download / name, new_bytes);
    WriteFile(install / name, old_bytes);
    WriteFile(install / (name + ".old"), old_bytes);
    manifest += name + "\r\n";
    // Sizes are written as bare numbers, unlike the folder texts, which go through RegQuotedText.
    sizes += "\"" + name + "\"=\"" + std::to_string(file_size) + "\"\n";
  }
  manifest += "[end]\r\n";
  WriteFile(download / "current_release.txt", manifest);

  std::string reg = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\n";
  // Folder adds a trailing '/', so the recorded folders match DownloadFolder and InstallFolder.
  reg += RegQuotedText("ExecPath", Folder(install));
  reg += RegQuotedText("FilesPath", Folder(download));
  reg += "\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\n" + sizes;
  WriteFile(kelvo / "registry.reg", reg);
}
