#include "platform/file_system.h"

#include "platform/exception.h"

namespace {
TFileSystem* active = nullptr;
}

TFileSystem& FileSystem() { return active ? *active : RealFileSystem(); }

TScopedFileSystem::TScopedFileSystem(TFileSystem& replacement) : previous_(active) {
  active = &replacement;
}

TScopedFileSystem::~TScopedFileSystem() { active = previous_; }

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
