// A fresh temporary folder per test, removed afterwards unless the test failed.
#pragma once

#include <filesystem>
#include <string>

class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the core writes it: UTF-16, ending with the platform's separator.
  std::u16string Folder() const;
  // Path of a file inside the folder, as the core writes it.
  std::u16string File(const std::u16string& name) const { return Folder() + name; }

private:
  std::filesystem::path path_;
};

// Small file helpers for fixtures.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);
std::filesystem::path ToFsPath(const std::u16string& path);
