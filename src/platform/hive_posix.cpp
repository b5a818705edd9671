// The hive as one .reg file per user, ${XDG_CONFIG_HOME:-$HOME/.config}/kelvo/registry.reg:
// parsed once and kept while the file stays the same, replaced atomically under a lock.
#include "platform/hive.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "base/text.h"
#include "platform/fd_posix.h"

namespace {

// A settings file beyond this is not ours: refusing it bounds what a hostile file costs.
constexpr off_t kMaxHiveSize = 32 << 20;

// An exclusive advisory lock on the hive's lock file, held for the object's lifetime.
// The lock file stays: removing it would let two writers lock two different files.
class TFileLock {
public:
  explicit TFileLock(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0)
      return;
    while (flock(fd_.get(), LOCK_EX) != 0)
      if (errno != EINTR)
        return;
    locked_ = true;
  }
  bool Locked() const { return locked_; }

private:
  TFd fd_;
  bool locked_ = false;
};

// A temporary file beside the hive, removed unless it was renamed over the hive.
class TTempFile {
public:
  explicit TTempFile(const std::string& folder)
      : path_(folder + "/.registry.reg.XXXXXX"), fd_(mkostemp(path_.data(), O_CLOEXEC)) {
    if (fd_.get() < 0)
      path_.clear();
  }
  ~TTempFile() {
    if (!path_.empty())
      unlink(path_.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  // Writes, flushes and closes the file, then renames it over `target`.
  bool Commit(const std::string& bytes, mode_t mode, const std::string& target) {
    if (path_.empty())
      return false;
    if (WriteAll(fd_.get(), bytes) != 0)
      return false;
    if (fchmod(fd_.get(), mode) != 0 || fsync(fd_.get()) != 0 || fd_.Close() != 0)
      return false;
    if (rename(path_.c_str(), target.c_str()) != 0)
      return false;
    path_.clear();
    return true;
  }

private:
  std::string path_;
  TFd fd_;
};

struct TStamp {
  bool Valid = false;
  bool Missing = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{}, Changed{};

  static TStamp Of(const struct stat& st) {
    return TStamp{true, false, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool Same(const TStamp& o) const {
    return Valid && o.Valid && Missing == o.Missing &&
           (Missing || (Device == o.Device && Inode == o.Inode && Size == o.Size &&
                        Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
                        Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec));
  }
};

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/')  // a relative value is to be ignored
    return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw && pw->pw_dir ? pw->pw_dir : "";
  }
  return std::string(home) + "/.config";
}

bool MakeFolders(const std::string& folder) {
  for (size_t slash = 1; slash <= folder.size(); ++slash) {
    if (slash < folder.size() && folder[slash] != '/')
      continue;
    std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path below the root, or false for one that the registry refuses.
bool RelativeKeyPath(const std::u16string& key, std::u16string_view& relative) {
  relative = key;
  if (!relative.empty() && relative.front() == u'\\')
    relative.remove_prefix(1);
  return relative.empty() || relative.front() != u'\\';
}

}  // namespace

struct THive::TState {
  std::string Folder = ConfigFolder() + "/kelvo";
  std::string File = Folder + "/registry.reg";

  TRegTree Tree;
  TStamp Stamp;
  bool Broken = false;  // the file cannot be read as a hive: nothing reads it, nothing writes it
  size_t BrokenLine = 0;
  uint64_t Generation = 0;

  bool Open = false;
  std::u16string CurrentPath;
  TRegTree::TKeyId Current = TRegTree::kRoot;
  uint64_t CurrentGeneration = 0;

  // Brings the tree up to the file, reading and parsing it only when it changed.
  void Refresh() {
    struct stat st;
    if (stat(File.c_str(), &st) != 0) {
      const TStamp missing{true, true};
      if (errno != ENOENT && errno != ENOTDIR)
        Break(TStamp(), 1);
      else if (!Stamp.Same(missing))
        Replace(TRegTree(), missing);
      return;
    }
    if (Stamp.Same(TStamp::Of(st)))
      return;
    // Non-blocking, so a FIFO put in the file's place cannot hang the open.
    TFd fd(S_ISREG(st.st_mode) ? open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxHiveSize) {
      Break(TStamp::Of(st), 1);
      return;
    }
    TStamp stamp = TStamp::Of(st);
    std::string text;
    if (ReadAll(fd.get(), text, static_cast<size_t>(kMaxHiveSize)) != 0) {
      Break(stamp, 1 + std::count(text.begin(), text.end(), '\n'));
      return;
    }
    try {
      Replace(ParseRegText(text), stamp);
    } catch (const ERegFileError& e) {
      Break(stamp, e.Line);
    } catch (const std::exception&) {  // no memory for a hostile file
      Break(stamp, 1);
    }
  }

  void Replace(TRegTree tree, const TStamp& stamp) {
    Tree = std::move(tree);
    Stamp = stamp;
    Broken = false;
    ++Generation;
  }

  // The file cannot be read as a hive from `line` on: it reads as empty.
  void Break(const TStamp& stamp, size_t line) {
    Replace(TRegTree(), stamp);
    Broken = true;
    BrokenLine = line;
  }

  // The current key in the tree as it now stands; false when it is gone.
  bool CurrentKey(TRegTree::TKeyId& key) {
    if (!Open)
      return false;
    if (CurrentGeneration != Generation) {
      std::u16string_view relative;
      if (Broken || !RelativeKeyPath(CurrentPath, relative) || !Tree.FindKey(relative, Current)) {
        Open = false;
        return false;
      }
      CurrentGeneration = Generation;
    }
    key = Current;
    return true;
  }

  void SetCurrent(const std::u16string& path, TRegTree::TKeyId key) {
    Open = true;
    CurrentPath = path;
    Current = key;
    CurrentGeneration = Generation;
  }

  // Writes the tree as the new file; called under the lock.
  bool Commit() {
    struct stat st;
    mode_t mode = stat(File.c_str(), &st) == 0 ? st.st_mode & 07777 : 0600;
    TTempFile temp(Folder);
    bool done = temp.Commit(WriteRegText(Tree), mode, File);
    if (done) {
      TFd folder(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.get() >= 0)
        fsync(folder.get());  // makes the rename itself durable
    }
    if (done && stat(File.c_str(), &st) == 0)
      Stamp = TStamp::Of(st);
    else
      Stamp = TStamp();  // read the file again next time
    return done;
  }

  // Runs `change` on the freshest tree under the writers' lock and commits it; nothing
  // is written when the file cannot be read as a hive or the change declines.
  template <class F>
  bool Modify(F change) {
    if (!MakeFolders(Folder))
      return false;
    TFileLock lock(File + ".lock");
    if (!lock.Locked())
      return false;
    Refresh();
    if (Broken || !change())
      return false;
    ++Generation;
    return Commit();
  }
};

THive::THive() : state_(std::make_unique<TState>()) {}

THive::~THive() = default;

bool THive::OpenKey(const std::u16string& key) {
  CloseKey();
  std::u16string_view relative;
  if (!RelativeKeyPath(key, relative))
    return false;
  state_->Refresh();
  TRegTree::TKeyId id;
  if (state_->Broken || !state_->Tree.FindKey(relative, id))
    return false;
  state_->SetCurrent(key, id);
  return true;
}

bool THive::CreateKey(const std::u16string& key) {
  if (OpenKey(key))
    return true;
  std::u16string_view relative;
  if (!RelativeKeyPath(key, relative))
    return false;
  TRegTree::TKeyId id;
  if (!state_->Modify([&] { return state_->Tree.CreateKey(relative, id); }))
    return false;
  state_->SetCurrent(key, id);
  return true;
}

void THive::CloseKey() { state_->Open = false; }

bool THive::ValueExists(const std::u16string& name) {
  TRegTree::TKeyId key;
  return state_->CurrentKey(key) && state_->Tree.FindValue(key, name) != nullptr;
}

std::optional<TRegValue> THive::ReadValue(const std::u16string& name) {
  TRegTree::TKeyId key;
  if (!state_->CurrentKey(key))
    return std::nullopt;
  const TRegValue* value = state_->Tree.FindValue(key, name);
  return value ? std::optional<TRegValue>(*value) : std::nullopt;
}

bool THive::WriteValue(const std::u16string& name, uint32_t kind, const std::string& data) {
  if (!state_->Open)
    return false;
  return state_->Modify([&] {
    TRegTree::TKeyId key;
    return state_->CurrentKey(key) && state_->Tree.SetValue(key, name, kind, data);
  });
}

bool THive::KeyExists(const std::u16string& key) {
  std::u16string_view relative;
  if (!RelativeKeyPath(key, relative))
    return false;
  state_->Refresh();
  TRegTree::TKeyId id;
  return !state_->Broken && state_->Tree.FindKey(relative, id);
}

std::optional<THiveDamage> THive::Damage() {
  state_->Refresh();
  if (!state_->Broken)
    return std::nullopt;
  return THiveDamage{FromUtf8(state_->File), state_->BrokenLine};
}

void THive::DeleteKey(const std::u16string& key) {
  std::u16string_view relative;
  if (!KeyExists(key) || !RelativeKeyPath(key, relative))
    return;
  state_->Modify([&] {
    TRegTree::TKeyId id;
    if (!state_->Tree.FindKey(relative, id) || id == TRegTree::kRoot)
      return false;
    state_->Tree.DeleteKey(id);
    return true;
  });
}
