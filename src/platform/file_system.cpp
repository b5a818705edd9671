/*
 * Chooses the active file system and gives the optional operations their defaults. FileSystem
 * returns the replacement set by the innermost TScopedFileSystem, else the real one. Each scope
 * restores the pointer it found, so scopes must end in the reverse of their creation order. The
 * default LinkFile, Flush, SameContent and FileNamesIn each throw EOsError with code 0.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/exception.h"

namespace {
TFileSystem* active = nullptr;
}

TFileSystem& FileSystem() { return active ? *active : RealFileSystem(); }

TScopedFileSystem::TScopedFileSystem(TFileSystem& replacement) : previous_(active) {
  active = &replacement;
}

TScopedFileSystem::~TScopedFileSystem() { active = previous_; }

size_t TBytesReader::Read(char* buffer, size_t size) {
  // Copies what remains, up to the request: 10 bytes read in blocks of 4 give 4, 4, 2, then 0.
  size_t n = std::min(size, bytes_.size() - read_);
  std::memcpy(buffer, bytes_.data() + read_, n);
  read_ += n;
  return n;
}

std::string ReadAll(TFileReader& reader) {
  std::string content;
  char buffer[65536];
  // Stops at the first read that returns 0, the end of the file.
  while (size_t got = reader.Read(buffer, sizeof buffer))
    content.append(buffer, got);
  return content;
}

std::unique_ptr<TFileReader> TFileSystem::OpenToRead(const std::u16string& path) {
  return std::make_unique<TBytesReader>(ReadFile(path));
}

void TFileSystem::LinkFile(const std::u16string& from, const std::u16string&) {
  throw EOsError(0, from + u": no hard links here");
}

void TFileSystem::Flush(const std::vector<std::u16string>& paths) {
  throw EOsError(0, (paths.empty() ? u"" : paths.front()) + u": cannot be flushed here");
}

bool TFileSystem::SameContent(const std::u16string& a, const std::u16string&) {
  throw EOsError(0, a + u": cannot be compared here");
}

std::vector<std::u16string> TFileSystem::FileNamesIn(const std::u16string& folder) {
  throw EOsError(0, folder + u": cannot be listed here");
}
