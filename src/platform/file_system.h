// The seam to the OS's file services. Every file operation of a run goes through the
// active TFileSystem, so tests can inject the failures a real disk cannot show on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file opened for reading, read block by block so that no more of it is held than a
// block.
class TFileReader {
public:
  virtual ~TFileReader() = default;
  // Up to `size` bytes into `buffer`, fewer only at the end; 0 at the end. Throws EOsError.
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Bytes in memory, read as a file.
class TBytesReader : public TFileReader {
public:
  explicit TBytesReader(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Read(char* buffer, size_t size) override;

private:
  std::string bytes_;
  size_t read_ = 0;
};

// The whole content of what the reader reads. Throws EOsError.
std::string ReadAll(TFileReader& reader);

class TFileSystem {
public:
  virtual ~TFileSystem() = default;

  // True only for an existing file; a folder does not count.
  virtual bool FileExists(const std::u16string& path) = 0;
  virtual bool FolderExists(const std::u16string& path) = 0;
  // The size in bytes of the file opened for reading, or nothing when it cannot be opened
  // or measured.
  virtual std::optional<int64_t> FileSize(const std::u16string& path) = 0;
  // The whole content of a file. Throws EOsError.
  virtual std::string ReadFile(const std::u16string& path) = 0;
  // Opens a file to read it block by block; by default the whole content of ReadFile,
  // which is all a file system of a test needs. Throws EOsError.
  virtual std::unique_ptr<TFileReader> OpenToRead(const std::u16string& path);
  // Opens the file for appending (creating it when missing), writes the bytes, closes
  // it. Throws EOsError; the file is closed on every path.
  virtual void AppendToFile(const std::u16string& path, std::string_view bytes) = 0;
  // Erases a file (DeleteFileW). Throws EOsError.
  virtual void EraseFile(const std::u16string& path) = 0;
  // Erases a file even when it is read-only: for temporary files of our own, which keep
  // the mode of what they copied. Throws EOsError.
  virtual void EraseEvenReadOnly(const std::u16string& path) { EraseFile(path); }
  // Gives a file a second name (a hard link); refuses an existing target. Throws
  // EOsError, also where the file system has no hard links.
  virtual void LinkFile(const std::u16string& from, const std::u16string& to);
  // Renames a file; refuses an existing target (MoveFileW). Throws EOsError.
  virtual void RenameFile(const std::u16string& from, const std::u16string& to) = 0;
  // Renames a file over an existing target in one step. Throws EOsError.
  virtual void MoveReplacing(const std::u16string& from, const std::u16string& to) = 0;
  // Copies a file with its attributes (mode bits), replacing the target (CopyFileW with
  // fail-if-exists off). Throws EOsError.
  virtual void Copy(const std::u16string& from, const std::u16string& to) = 0;
  // Returns once the files' content, and the entries of the folders that hold them, are
  // on stable storage (Win32 FlushFileBuffers on each; POSIX one syncfs per file system).
  // Throws EOsError.
  virtual void Flush(const std::vector<std::u16string>& paths);
  // Whether two files hold the same bytes. Throws EOsError when one cannot be read.
  virtual bool SameContent(const std::u16string& a, const std::u16string& b);
  // The names of the files in a folder, folders left out. Throws EOsError.
  virtual std::vector<std::u16string> FileNamesIn(const std::u16string& folder);
};

// The failure is one that another program causes while it holds the file for a time: a
// sharing or lock violation, access refused (a file loaded or held by a scanner), a busy
// or immutable file. Such an operation may succeed when it is tried again.
bool IsFileInUseError(int code);

// The OS's own file services.
TFileSystem& RealFileSystem();

// The file services the core uses: the real ones unless a test put others in place.
TFileSystem& FileSystem();

// Puts a file system in place for the lifetime of the object (tests only; not
// thread-safe against a running worker).
class TScopedFileSystem {
public:
  explicit TScopedFileSystem(TFileSystem& replacement);
  ~TScopedFileSystem();
  TScopedFileSystem(const TScopedFileSystem&) = delete;
  TScopedFileSystem& operator=(const TScopedFileSystem&) = delete;

private:
  TFileSystem* previous_;
};
