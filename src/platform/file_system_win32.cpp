/*
 * Implements the file system interface with the Win32 wide-character calls, passing each path
 * through unchanged. Every failure becomes an OS error that names the path, and the path named
 * depends on the call. Open files live in THandle objects, so they are closed on every path, a
 * throw included. ReadFully is the one read loop: the reader returned by OpenToRead uses it,
 * ReadFile reads such a reader to its end, and SameContent compares two files through it.
 * RealFileSystem hands out one shared instance.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>

#include "platform/exception.h"
#include "platform/handle_win32.h"

namespace {

// The string's char16_t units are passed as wchar_t, which is 16 bits on Windows; the pointer
// lives only as long as `path`.
const wchar_t* W(const std::u16string& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

// Reads up to `size` bytes, fewer only at the end of the file.
size_t ReadFully(HANDLE file, char* buffer, size_t size, const std::u16string& path) {
  size_t done = 0;
  while (done < size) {
    // ReadFile takes a DWORD count, so a large request is split into calls of at most 1 GiB: 3 GiB
    // asked of a file that long takes three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, buffer + done, chunk, &got, nullptr))
      ThrowLastOsError(path);
    // A successful read of zero bytes is the end of the file, so a short result means only that.
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

class TWin32FileReader : public TFileReader {
public:
  // Other openers may read and write while this reader is open, but they may not delete the file,
  // since FILE_SHARE_DELETE is not granted.
  explicit TWin32FileReader(const std::u16string& path)
      : path_(path), file_(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (!file_.valid())
      ThrowLastOsError(path);
  }
  size_t Read(char* buffer, size_t size) override { return ReadFully(file_.get(), buffer, size, path_); }

private:
  std::u16string path_;
  THandle file_;
};

class TWin32FileSystem : public TFileSystem {
public:
  bool FileExists(const std::u16string& path) override {
    DWORD attributes = GetFileAttributesW(W(path));
    // INVALID_FILE_ATTRIBUTES stands for a missing path and an unreachable one alike, so both
    // answer false here and in FolderExists.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool FolderExists(const std::u16string& path) override {
    DWORD attributes = GetFileAttributesW(W(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::optional<int64_t> FileSize(const std::u16string& path) override {
    // Measured through an open for reading, not the folder entry: a file that cannot be
    // read (no access, held without read sharing) cannot be installed either.
    THandle file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size))
      return std::nullopt;
    return static_cast<int64_t>(size.QuadPart);
  }

  std::string ReadFile(const std::u16string& path) override { return ReadAll(*OpenToRead(path)); }

  std::unique_ptr<TFileReader> OpenToRead(const std::u16string& path) override {
    return std::make_unique<TWin32FileReader>(path);
  }

  void AppendToFile(const std::u16string& path, std::string_view bytes) override {
    // With only FILE_APPEND_DATA granted, every write lands at the end of the file; OPEN_ALWAYS
    // creates a missing file, and others may only read it meanwhile.
    THandle file(CreateFileW(W(path), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
      ThrowLastOsError(path);
    while (!bytes.empty()) {
      DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
        ThrowLastOsError(path);
      // A write that succeeds with zero bytes would loop forever, so it is reported as a full
      // disk.
      if (written == 0)
        ThrowOsError(ERROR_DISK_FULL, path);
      bytes.remove_prefix(written);
    }
    // Closed explicitly so that a failing close is thrown rather than lost in the destructor.
    if (!file.Close())
      ThrowLastOsError(path);
  }

  void EraseFile(const std::u16string& path) override {
    if (!DeleteFileW(W(path)))
      ThrowLastOsError(path);
  }

  void LinkFile(const std::u16string& from, const std::u16string& to) override {
    // CreateHardLinkW takes the new name first and the existing file second.
    if (!CreateHardLinkW(W(to), W(from), nullptr))
      ThrowLastOsError(to);
  }

  void EraseEvenReadOnly(const std::u16string& path) override {
    DWORD attributes = GetFileAttributesW(W(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      SetFileAttributesW(W(path), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!DeleteFileW(W(path)))
      ThrowLastOsError(path);
  }

  void RenameFile(const std::u16string& from, const std::u16string& to) override {
    // MoveFileW fails when `to` exists, so an existing target is never replaced.
    if (!MoveFileW(W(from), W(to)))
      ThrowLastOsError(from);
  }

  void MoveReplacing(const std::u16string& from, const std::u16string& to) override {
    // Replaces an existing target, and returns only once the move has been written through to
    // disk.
    if (!MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      ThrowLastOsError(from);
  }

  void Copy(const std::u16string& from, const std::u16string& to) override {
    // FALSE lets the copy overwrite an existing `to`.
    if (!CopyFileW(W(from), W(to), FALSE))
      ThrowLastOsError(from);
  }

  void Flush(const std::vector<std::u16string>& paths) override {
    for (const std::u16string& path : paths) {
      // A copy keeps the read-only attribute of its source, which refuses the write
      // access that flushing needs; it is lifted for that moment.
      DWORD attributes = GetFileAttributesW(W(path));
      bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
      if (read_only)
        SetFileAttributesW(W(path), attributes & ~FILE_ATTRIBUTE_READONLY);
      DWORD error = 0;
      {
        // The scope closes the handle before the attribute is restored, and the error is kept
        // until then, so the attribute comes back before any throw.
        THandle file(CreateFileW(W(path), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() || !FlushFileBuffers(file.get()))
          error = GetLastError();
      }
      if (read_only)
        SetFileAttributesW(W(path), attributes);
      if (error)
        ThrowOsError(static_cast<int>(error), path);
    }
  }

  bool SameContent(const std::u16string& a, const std::u16string& b) override {
    THandle fa(OpenForReading(a)), fb(OpenForReading(b));
    std::string block_a(1 << 16, '\0'), block_b(1 << 16, '\0');
    for (;;) {
      size_t got_a = ReadFully(fa.get(), block_a.data(), block_a.size(), a);
      size_t got_b = ReadFully(fb.get(), block_b.data(), block_b.size(), b);
      // The sizes already match, so comparing `got_a` bytes covers both blocks.
      if (got_a != got_b || block_a.compare(0, got_a, block_b, 0, got_b) != 0)
        return false;
      // A short block means both files ended at the same offset with equal bytes.
      if (got_a < block_a.size())
        return true;
    }
  }

  std::vector<std::u16string> FileNamesIn(const std::u16string& folder) override {
    std::u16string pattern = folder;
    // A separator is added when missing, so "C:\dir" searches "C:\dir\*" and "C:\dir\" searches
    // the same.
    if (pattern.empty() || (pattern.back() != u'\\' && pattern.back() != u'/'))
      pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW found{};
    TOwned<HANDLE, FindClose> search(
        FindFirstFileExW(W(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search.valid())
      ThrowLastOsError(folder);
    std::vector<std::u16string> names;
    do {
      // Folders, "." and ".." among them, are skipped; every other entry is listed by name.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        names.emplace_back(reinterpret_cast<const char16_t*>(found.cFileName));
    } while (FindNextFileW(search.get(), &found));
    return names;
  }

private:
  static THandle OpenForReading(const std::u16string& path) {
    THandle h(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid())
      ThrowLastOsError(path);
    return h;
  }
};

}  // namespace

TFileSystem& RealFileSystem() {
  // Built on the first call; a function-local static is initialised once even when threads race.
  static TWin32FileSystem instance;
  return instance;
}

bool IsFileInUseError(int code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}
