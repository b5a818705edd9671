#include "support/unreadable_file.h"

#include <filesystem>
#include <stdexcept>

#include "platform/path.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

// tools/file_holder holds the file in a process of its own: Windows (and Wine) refuse
// every open that the holder's share mode does not allow.
struct TUnreadableFile::TState {
  explicit TState(const std::u16string& path)
      : stop(path + u".stop"),
        holder(ExtractFilePath(ProgramPath()) + u"file_holder.exe", {path, path + u".ready", stop}) {
    if (!Eventually([&] { return std::filesystem::exists(ToFsPath(path + u".ready")); }))
      throw std::runtime_error("the file holder did not start");
    std::filesystem::remove(ToFsPath(path + u".ready"));
  }
  ~TState() {
    WriteBytes(ToFsPath(stop), "");
    holder.Wait(60000);
    std::filesystem::remove(ToFsPath(stop));
  }

  std::u16string stop;
  TChildProcess holder;
};

TUnreadableFile::TUnreadableFile(const std::u16string& path) : state_(std::make_unique<TState>(path)) {}
TUnreadableFile::~TUnreadableFile() = default;
