/*
 * Runs each real file-system call between the Before and After hooks, passing the operation name,
 * its first path, and its second path or an empty one. Hooked is the single place where every
 * override does this. If Before throws, the real call is skipped. If Before or the real call
 * throws, After is skipped. Nothing is recorded here; tests supply hooks that record, fail or
 * interrupt.
 */
#include "support/hooked_file_system.h"

// The return type is deduced: void for calls that return nothing, otherwise the type of the call's
// result.
template <typename TCall>
auto THookedFileSystem::Hooked(const char* operation, const std::u16string& path,
                               const std::u16string& to, TCall call) {
  if (Before)
    Before(operation, path, to);
  // `auto result = call()` cannot hold void, so void calls take a branch that returns nothing.
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    if (After)
      After(operation, path, to);
  } else {
    // The result is kept so that After runs after the real call but before the value is returned.
    auto result = call();
    if (After)
      After(operation, path, to);
    return result;
  }
}

bool THookedFileSystem::FileExists(const std::u16string& path) {
  // Operations on one path pass an empty `to`.
  return Hooked("FileExists", path, u"", [&] { return RealFileSystem().FileExists(path); });
}

bool THookedFileSystem::FolderExists(const std::u16string& path) {
  return Hooked("FolderExists", path, u"", [&] { return RealFileSystem().FolderExists(path); });
}

std::optional<int64_t> THookedFileSystem::FileSize(const std::u16string& path) {
  return Hooked("FileSize", path, u"", [&] { return RealFileSystem().FileSize(path); });
}

std::string THookedFileSystem::ReadFile(const std::u16string& path) {
  return Hooked("ReadFile", path, u"", [&] { return RealFileSystem().ReadFile(path); });
}

void THookedFileSystem::AppendToFile(const std::u16string& path, std::string_view bytes) {
  Hooked("AppendToFile", path, u"", [&] { RealFileSystem().AppendToFile(path, bytes); });
}

void THookedFileSystem::EraseFile(const std::u16string& path) {
  Hooked("EraseFile", path, u"", [&] { RealFileSystem().EraseFile(path); });
}

void THookedFileSystem::EraseEvenReadOnly(const std::u16string& path) {
  Hooked("EraseEvenReadOnly", path, u"", [&] { RealFileSystem().EraseEvenReadOnly(path); });
}

void THookedFileSystem::RenameFile(const std::u16string& from, const std::u16string& to) {
  Hooked("RenameFile", from, to, [&] { RealFileSystem().RenameFile(from, to); });
}

void THookedFileSystem::MoveReplacing(const std::u16string& from, const std::u16string& to) {
  Hooked("MoveReplacing", from, to, [&] { RealFileSystem().MoveReplacing(from, to); });
}

void THookedFileSystem::Copy(const std::u16string& from, const std::u16string& to) {
  Hooked("Copy", from, to, [&] { RealFileSystem().Copy(from, to); });
}

void THookedFileSystem::LinkFile(const std::u16string& from, const std::u16string& to) {
  Hooked("LinkFile", from, to, [&] { RealFileSystem().LinkFile(from, to); });
}

void THookedFileSystem::Flush(const std::vector<std::u16string>& paths) {
  // An empty list reaches the hooks with an empty path.
  Hooked("Flush", paths.empty() ? u"" : paths.front(), u"", [&] { RealFileSystem().Flush(paths); });
}

bool THookedFileSystem::SameContent(const std::u16string& a, const std::u16string& b) {
  return Hooked("SameContent", a, b, [&] { return RealFileSystem().SameContent(a, b); });
}

std::vector<std::u16string> THookedFileSystem::FileNamesIn(const std::u16string& folder) {
  return Hooked("FileNamesIn", folder, u"", [&] { return RealFileSystem().FileNamesIn(folder); });
}
