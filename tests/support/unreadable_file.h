// A file that the updater cannot open for reading while the object lives, as a user meets
// one: on Windows held by another program without read sharing; on POSIX without read
// permission, which then binds root too, in the calling thread and the threads it starts
// meanwhile.
#pragma once

#include <memory>
#include <string>

class TUnreadableFile {
public:
  explicit TUnreadableFile(const std::u16string& path);
  ~TUnreadableFile();
  TUnreadableFile(const TUnreadableFile&) = delete;
  TUnreadableFile& operator=(const TUnreadableFile&) = delete;

  struct TState;  // the platform's part

private:
  std::unique_ptr<TState> state_;
};
