// The real file system with one chosen operation failing as the OS fails it: access
// denied, disk full, sharing violation, file not found, or a write cut short. Every
// operation is numbered and recorded, so that a test can fail each one in turn.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

enum class TFault { AccessDenied, DiskFull, SharingViolation, NotFound, ShortWrite };

const char* FaultName(TFault fault);
// The platform's error code for the fault (a short write ends with a full disk).
int FaultCode(TFault fault);

struct TFileOperation {
  std::string Name;  // as THookedFileSystem names them: "Copy", "AppendToFile", ...
  std::u16string Path, To;
};

// The faults that make sense for an operation: a query (exists, size) that fails only
// answers no; every other operation fails with each error, and a write also stops
// half-way.
std::vector<TFault> FaultsFor(const std::string& operation);

class TFaultyFileSystem : public TFileSystem {
public:
  std::optional<size_t> FailAt;  // the number of the operation that fails (from 0)
  TFault Fault = TFault::AccessDenied;
  // The fault stays: every later operation of that name on that path fails too, as a
  // file that another program holds for the whole run.
  bool Persistent = false;

  std::vector<TFileOperation> Operations;  // every operation asked for, in order
  std::vector<std::string> Appends;        // the bytes each append wrote, cut ones included
  std::string Appended() const;            // all of them, as the file holds them

  // Called before and after each operation with its number; may end the process.
  std::function<void(size_t number, const TFileOperation&)> Before, After;

  bool FileExists(const std::u16string& path) override;
  bool FolderExists(const std::u16string& path) override;
  std::optional<int64_t> FileSize(const std::u16string& path) override;
  std::string ReadFile(const std::u16string& path) override;
  void AppendToFile(const std::u16string& path, std::string_view bytes) override;
  void EraseFile(const std::u16string& path) override;
  void EraseEvenReadOnly(const std::u16string& path) override;
  void RenameFile(const std::u16string& from, const std::u16string& to) override;
  void MoveReplacing(const std::u16string& from, const std::u16string& to) override;
  void Copy(const std::u16string& from, const std::u16string& to) override;
  void LinkFile(const std::u16string& from, const std::u16string& to) override;
  void Flush(const std::vector<std::u16string>& paths) override;
  bool SameContent(const std::u16string& a, const std::u16string& b) override;
  std::vector<std::u16string> FileNamesIn(const std::u16string& folder) override;

private:
  // Records the operation and runs the hook; true when it is the one to fail.
  bool Begin(const char* name, const std::u16string& path, const std::u16string& to = u"");
  void End();
  [[noreturn]] void Fail(const std::u16string& path) const;

  std::optional<TFileOperation> failed_;  // the operation that failed, for Persistent
};

// Writes the first half of `bytes` to the end of `path` (created when missing), as a
// write that the disk cut short.
void AppendHalf(const std::u16string& path, std::string_view bytes);
// Makes `to` hold the first half of `from`, as a copy cut short.
void CopyHalf(const std::u16string& from, const std::u16string& to);
