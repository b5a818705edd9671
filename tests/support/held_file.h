// Another program holding a file, so that it can be neither renamed, replaced nor erased
// while the object lives or until Release: on Windows a process that opens it without
// sharing; on Linux the immutable attribute, the nearest a file system comes to that
// (root only, on a file system that keeps the attribute).
#pragma once

#include <memory>
#include <string>

class THeldFile {
public:
  explicit THeldFile(const std::u16string& path);
  ~THeldFile();
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  void Release();

  // Why files in `folder` cannot be held so here; empty when they can.
  static std::string Unavailable(const std::u16string& folder);

private:
  struct THolder;
  std::unique_ptr<THolder> holder_;
};

// A program that has loaded a library, as a program using a driver does: Windows lets
// the file be renamed but neither replaced nor erased. Windows only.
class TLoadedLibrary {
public:
  explicit TLoadedLibrary(const std::u16string& path);
  ~TLoadedLibrary();
  TLoadedLibrary(const TLoadedLibrary&) = delete;
  TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

private:
  struct THolder;
  std::unique_ptr<THolder> holder_;
};
