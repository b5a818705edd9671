#include "support/unreadable_file.h"

#include "support/held_file.h"

// A file held by another program without sharing: Windows (and Wine) refuse every open
// that the holder's share mode does not allow.
struct TUnreadableFile::TState {
  explicit TState(const std::u16string& path) : held(path) {}
  THeldFile held;
};

TUnreadableFile::TUnreadableFile(const std::u16string& path) : state_(std::make_unique<TState>(path)) {}
TUnreadableFile::~TUnreadableFile() = default;
