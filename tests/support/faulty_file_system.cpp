/*
 * Wraps the real file system so that each call is recorded in Operations, numbered by its index,
 * passed to the Before and After hooks, and then either forwarded or failed. Begin decides which
 * calls fail: the one whose number equals FailAt, and with Persistent every later call with the
 * same name and first path. A failing query answers no or no size without throwing. Every other
 * failing operation throws the platform error for Fault, and for ShortWrite it first writes half
 * the bytes. After is called only for operations that did not throw.
 */
#include "support/faulty_file_system.h"

#include <cerrno>
#include <fstream>

#include "platform/exception.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace {
// The path separator selects Windows or POSIX error numbers in FaultCode.
const bool kWindows = PathSeparator() == u'\\';
}  // namespace

const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::AccessDenied: return "access denied";
    case TFault::DiskFull: return "disk full";
    case TFault::SharingViolation: return "sharing violation";
    case TFault::NotFound: return "file not found";
    case TFault::ShortWrite: return "short write";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

int FaultCode(TFault fault) {
  // ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION, ERROR_FILE_NOT_FOUND;
  // POSIX has no sharing violation: a busy file is the nearest.
  switch (fault) {
    case TFault::AccessDenied: return kWindows ? 5 : EACCES;
    case TFault::ShortWrite:
    case TFault::DiskFull: return kWindows ? 112 : ENOSPC;
    case TFault::SharingViolation: return kWindows ? 32 : EBUSY;
    case TFault::NotFound: return kWindows ? 2 : ENOENT;
  }
  return 0;
}

std::vector<TFault> FaultsFor(const std::string& operation) {
  // A failing query only answers no, so the other faults would look the same.
  if (operation == "FileExists" || operation == "FolderExists" || operation == "FileSize")
    return {TFault::NotFound};
  std::vector<TFault> faults{TFault::AccessDenied, TFault::DiskFull, TFault::SharingViolation, TFault::NotFound};
  // Only Copy and AppendToFile write half the data before failing.
  if (operation == "Copy" || operation == "AppendToFile")
    faults.push_back(TFault::ShortWrite);
  return faults;
}

void AppendHalf(const std::u16string& path, std::string_view bytes) {
  std::ofstream out(ToFsPath(path), std::ios::binary | std::ios::app);
  // Half is rounded down: 5 bytes write 2.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
}

void CopyHalf(const std::u16string& from, const std::u16string& to) {
  std::string bytes = ReadBytes(ToFsPath(from));
  // A 7-byte source leaves 3 bytes in `to`, replacing what it held.
  WriteBytes(ToFsPath(to), bytes.substr(0, bytes.size() / 2));
}

std::string TFaultyFileSystem::Appended() const {
  std::string all;
  for (const std::string& bytes : Appends)
    all += bytes;
  return all;
}

bool TFaultyFileSystem::Begin(const char* name, const std::u16string& path, const std::u16string& to) {
  // The operation is recorded before the hook runs, so its number is Operations.size() - 1 and a
  // Before that ends the process still finds it listed.
  Operations.push_back({name, path, to});
  if (Before)
    Before(Operations.size() - 1, Operations.back());
  // FailAt counts from 0: FailAt = 2 fails the third operation.
  if (FailAt == Operations.size() - 1) {
    failed_ = Operations.back();
    return true;
  }
  // Persistent matches the name and the first path only; the second path is ignored.
  return Persistent && failed_ && failed_->Name == name && failed_->Path == path;
}

void TFaultyFileSystem::End() {
  if (After)
    After(Operations.size() - 1, Operations.back());
}

void TFaultyFileSystem::Fail(const std::u16string& path) const { ThrowOsError(FaultCode(Fault), path); }

bool TFaultyFileSystem::FileExists(const std::u16string& path) {
  bool failing = Begin("FileExists", path);
  // A failing query skips the real call and answers false, and End still runs.
  bool exists = !failing && RealFileSystem().FileExists(path);
  End();
  return exists;
}

bool TFaultyFileSystem::FolderExists(const std::u16string& path) {
  bool failing = Begin("FolderExists", path);
  bool exists = !failing && RealFileSystem().FolderExists(path);
  End();
  return exists;
}

std::optional<int64_t> TFaultyFileSystem::FileSize(const std::u16string& path) {
  bool failing = Begin("FileSize", path);
  // A failing size query reports no size.
  auto size = failing ? std::nullopt : RealFileSystem().FileSize(path);
  End();
  return size;
}

std::string TFaultyFileSystem::ReadFile(const std::u16string& path) {
  if (Begin("ReadFile", path))
    Fail(path);
  std::string content = RealFileSystem().ReadFile(path);
  End();
  return content;
}

void TFaultyFileSystem::AppendToFile(const std::u16string& path, std::string_view bytes) {
  if (Begin("AppendToFile", path)) {
    if (Fault == TFault::ShortWrite) {
      // The cut part is recorded as well, so that Appended matches what the file holds.
      AppendHalf(path, bytes);
      Appends.emplace_back(bytes.substr(0, bytes.size() / 2));
    }
    // Fail never returns, so the real append, its record and End are all skipped.
    Fail(path);
  }
  RealFileSystem().AppendToFile(path, bytes);
  // The append is recorded only after the real append has returned.
  Appends.emplace_back(bytes);
  End();
}

void TFaultyFileSystem::EraseFile(const std::u16string& path) {
  if (Begin("EraseFile", path))
    Fail(path);
  RealFileSystem().EraseFile(path);
  End();
}

void TFaultyFileSystem::EraseEvenReadOnly(const std::u16string& path) {
  if (Begin("EraseEvenReadOnly", path))
    Fail(path);
  RealFileSystem().EraseEvenReadOnly(path);
  End();
}

void TFaultyFileSystem::RenameFile(const std::u16string& from, const std::u16string& to) {
  if (Begin("RenameFile", from, to))
    Fail(from);
  RealFileSystem().RenameFile(from, to);
  End();
}

void TFaultyFileSystem::MoveReplacing(const std::u16string& from, const std::u16string& to) {
  if (Begin("MoveReplacing", from, to))
    Fail(from);
  RealFileSystem().MoveReplacing(from, to);
  End();
}

void TFaultyFileSystem::Copy(const std::u16string& from, const std::u16string& to) {
  if (Begin("Copy", from, to)) {
    if (Fault == TFault::ShortWrite)
      CopyHalf(from, to);
    // A failed Copy names the destination in its error, while RenameFile and MoveReplacing name
    // the source.
    Fail(to);
  }
  RealFileSystem().Copy(from, to);
  End();
}

void TFaultyFileSystem::LinkFile(const std::u16string& from, const std::u16string& to) {
  if (Begin("LinkFile", from, to))
    Fail(to);
  RealFileSystem().LinkFile(from, to);
  End();
}

void TFaultyFileSystem::Flush(const std::vector<std::u16string>& paths) {
  // An empty list is recorded and hooked with an empty path.
  const std::u16string first = paths.empty() ? u"" : paths.front();
  if (Begin("Flush", first))
    Fail(first);
  RealFileSystem().Flush(paths);
  End();
}

bool TFaultyFileSystem::SameContent(const std::u16string& a, const std::u16string& b) {
  if (Begin("SameContent", a, b))
    Fail(a);
  bool same = RealFileSystem().SameContent(a, b);
  End();
  return same;
}

std::vector<std::u16string> TFaultyFileSystem::FileNamesIn(const std::u16string& folder) {
  if (Begin("FileNamesIn", folder))
    Fail(folder);
  std::vector<std::u16string> names = RealFileSystem().FileNamesIn(folder);
  End();
  return names;
}
