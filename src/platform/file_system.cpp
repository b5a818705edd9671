#include "platform/file_system.h"

namespace {
TFileSystem* active = nullptr;
}

TFileSystem& FileSystem() { return active ? *active : RealFileSystem(); }

TScopedFileSystem::TScopedFileSystem(TFileSystem& replacement) : previous_(active) {
  active = &replacement;
}

TScopedFileSystem::~TScopedFileSystem() { active = previous_; }
