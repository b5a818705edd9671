// The POSIX (Linux) process, launch and pause services.
#include "platform/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "base/process_name.h"
#include "base/text.h"
#include "platform/exception.h"
#include "platform/fd_posix.h"
#include "platform/named_marker.h"
#include "platform/path.h"

extern char** environ;

namespace {

// The first bytes of a small /proc file, or the empty text when it cannot be read.
std::string ReadProcFile(const std::string& path) {
  TFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    return {};
  char buffer[4096];
  ssize_t got = ReadSome(fd.get(), buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// The executable file of a process as the process list shows it: the executable link,
// else the first command-line word, else the kernel's name (cut to 15 characters).
// A zombie, which no longer runs, has none.
std::string ExecutableOf(const std::string& proc) {
  char target[4096];
  ssize_t length = readlink((proc + "/exe").c_str(), target, sizeof target);
  if (length > 0) {
    std::string exe(target, static_cast<size_t>(length));
    static const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.ends_with(deleted))
      exe.resize(exe.size() - deleted.size());
    return exe;
  }
  std::string command = ReadProcFile(proc + "/cmdline");
  if (!command.empty() && command[0] != '\0')
    return command.substr(0, command.find('\0'));
  // "pid (name) state ...": the name may itself hold blanks and parentheses.
  std::string stat = ReadProcFile(proc + "/stat");
  size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 >= stat.size())
    return {};
  char state = stat[close + 2];
  if (state == 'Z' || state == 'X')
    return {};
  return stat.substr(open + 1, close - open - 1);
}

// The launch code that tells the user what a failed start means.
int LaunchCodeOf(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EACCES: case EPERM: return 5;
    case ENOMEM: return 8;
    case ENOEXEC: case ELIBBAD: case EISDIR: return 11;
    case ETXTBSY: return 26;
    case EAGAIN: case EMFILE: case ENFILE: return 0;
    default: return 1;  // in no launch table: explained as an unknown error
  }
}

// Starts the program in a session of its own, in `folder`, and never waits for it: a
// thread of its own collects the ended child so that it does not linger as a zombie.
int SpawnDetached(const std::string& program, const std::string& argument,
                  const std::string& folder, bool search_path) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0)
    return 8;
  std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> actions_guard(
      &actions, posix_spawn_file_actions_destroy);
  if (posix_spawnattr_init(&attributes) != 0)
    return 8;
  std::unique_ptr<posix_spawnattr_t, int (*)(posix_spawnattr_t*)> attributes_guard(
      &attributes, posix_spawnattr_destroy);
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0)
    return 8;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::string first = program;
  std::string second = argument;
  char* argv[] = {first.data(), second.empty() ? nullptr : second.data(), nullptr};
  pid_t pid = 0;
  int error = search_path ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ)
                          : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  if (error != 0)
    return LaunchCodeOf(error);
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to spare: the ended child waits as a zombie until the updater ends.
  }
  return 42;  // any value above 32 means started
}

class TPosixSystem : public TSystem {
public:
  bool IsDebuggerAttached() override {
    // The exchange asks before each file operation: the status file is kept open and
    // read again from its start, which the kernel answers with the tracer as it is now.
    static const TFd kept(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char buffer[4096];
    ssize_t got = -1;
    if (kept.get() >= 0) {
      do
        got = pread(kept.get(), buffer, sizeof buffer - 1, 0);
      while (got < 0 && errno == EINTR);
    }
    std::string status = got > 0 ? std::string(buffer, static_cast<size_t>(got)) : ReadProcFile("/proc/self/status");
    size_t at = status.find("TracerPid:");
    return at != std::string::npos && std::atoi(status.c_str() + at + 10) != 0;
  }

  bool IsWow64Process() override {
    if (sizeof(void*) != 4)
      return false;
    utsname system{};
    if (uname(&system) != 0)
      ThrowLastOsError(u"uname");
    return std::strstr(system.machine, "64") != nullptr;
  }

  bool NamedMarkerExists(const std::u16string& name) override {
    return TNamedMarker(name).AlreadyExisted();
  }

  bool ProcessRunning(const std::u16string& exe_name) override {
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc)
      return false;
    bool found = false;
    while (dirent* entry = readdir(proc.get())) {
      const char* pid = entry->d_name;
      if (*pid < '1' || *pid > '9' || std::strspn(pid, "0123456789") != std::strlen(pid))
        continue;
      std::string exe = ExecutableOf(std::string("/proc/") + pid);
      if (!exe.empty() && ProcessNameMatches(FromUtf8(exe), exe_name, FileNameSeparators()))
        found = true;
    }
    return found;
  }

  int ShellOpen(void*, const std::u16string& file, const std::u16string& folder) override {
    std::string target = ToUtf8(NativePath(file));
    std::string directory = ToUtf8(NativePath(folder));
    struct stat st {};
    if (stat(target.c_str(), &st) != 0) {
      int error = errno;
      // As on Windows: a missing folder is a bad path, a missing file in a folder is not.
      struct stat parent {};
      std::string folder_part = ToUtf8(NativePath(ExtractFilePath(file)));
      if (error == ENOENT && !folder_part.empty() &&
          !(stat(folder_part.c_str(), &parent) == 0 && S_ISDIR(parent.st_mode)))
        return 3;
      return LaunchCodeOf(error);
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & 0111))
      return SpawnDetached(target, "", directory, false);
    // Any other file opens in the program the desktop associates with it.
    int code = SpawnDetached("xdg-open", target, directory, true);
    return code == 2 ? 31 : code;  // no opener at all: nothing is associated with the file
  }

  void Pause(int ms) override {
    if (ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

TSystem& RealSystem() {
  static TPosixSystem instance;
  return instance;
}
