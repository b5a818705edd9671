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
