// A release laid out on disk for the benchmarks: downloaded files with their manifest,
// an installation holding the previous version and backup of each, and the hive that
// records the folders and the expected sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct TReleaseFixture {
  // Lays out `count` files of `file_size` bytes under `root` (which must not exist yet):
  // root/download (the new files and current_release.txt), root/install (each file and
  // its ".old"), root/config/kelvo/registry.reg.
  static void Make(const std::filesystem::path& root, int count, uintmax_t file_size);

  // The name of the i-th file ("file000042.dll").
  static std::string FileName(int i);

  // Where Make puts things, as the core writes folders: UTF-16, ending with '/'.
  static std::u16string DownloadFolder(const std::filesystem::path& root);
  static std::u16string InstallFolder(const std::filesystem::path& root);
  // The configuration folder to put in XDG_CONFIG_HOME so the store reads Make's hive.
  static std::filesystem::path ConfigHome(const std::filesystem::path& root);
};
