// The real file system with a hook before and after each operation, to record what a
// step does or to fail or interrupt one operation on demand.
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"

class THookedFileSystem : public TFileSystem {
public:
  // Operation names: "FileExists", "FolderExists", "FileSize", "ReadFile",
  // "AppendToFile", "EraseFile", "EraseEvenReadOnly", "LinkFile", "RenameFile", "MoveReplacing",
  // "Copy", "Flush", "SameContent", "FileNamesIn". `to` is empty for operations on one
  // path (Flush names its first file). Before may throw to fail it.
  using THook = std::function<void(const std::string& operation, const std::u16string& path,
                                   const std::u16string& to)>;
  THook Before, After;

  bool FileExists(const std::u16string& path) override;
  bool FolderExists(const std::u16string& path) override;
  std::optional<int64_t> FileSize(const std::u16string& path) override;
  std::string ReadFile(const std::u16string& path) override;
  void AppendToFile(const std::u16string& path, std::string_view bytes) override;
  void EraseFile(const std::u16string& path) override;
  void EraseEvenReadOnly(const std::u16string& path) override;
  void LinkFile(const std::u16string& from, const std::u16string& to) override;
  void RenameFile(const std::u16string& from, const std::u16string& to) override;
  void MoveReplacing(const std::u16string& from, const std::u16string& to) override;
  void Copy(const std::u16string& from, const std::u16string& to) override;
  void Flush(const std::vector<std::u16string>& paths) override;
  bool SameContent(const std::u16string& a, const std::u16string& b) override;
  std::vector<std::u16string> FileNamesIn(const std::u16string& folder) override;

private:
  template <typename TCall>
  auto Hooked(const char* operation, const std::u16string& path, const std::u16string& to,
              TCall call);
};
