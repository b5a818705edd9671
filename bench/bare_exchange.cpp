// The bare minimum of an exchange, for comparison: for each file of a release laid out
// by exchange_run, rename the installed file to its backup name and copy the new file
// into place, with nothing logged and nothing checked beyond the calls' own results.
// The backup of the previous exchange is erased first: renaming onto it would be slower
// still, as ext4 then writes the renamed file's data out before the rename.
//
// With --never-missing, the same work in the order that never leaves the installed name
// without a file, as the updater must: copy the new file to a temporary name beside it,
// erase the previous backup, link the installed file to its backup name, and rename the
// copy over the installed file. That rename replaces a file, so ext4 writes the new
// file's data out first: the price of a name that is never missing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool done = out >= 0;
  while (done) {
    ssize_t copied = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
    if (copied == 0)
      break;
    done = copied > 0;
  }
  if (out >= 0)
    done = close(out) == 0 && done;
  close(in);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  const bool never_missing = argc == 4 && std::string(argv[1]) == "--never-missing";
  if (argc != 3 && !never_missing) {
    std::fprintf(stderr, "usage: bare_exchange [--never-missing] ROOT COUNT\n");
    return 2;
  }
  const std::string download = std::string(argv[argc - 2]) + "/download/";
  const std::string install = std::string(argv[argc - 2]) + "/install/";
  const int count = std::atoi(argv[argc - 1]);
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%06d.dll", i);
    const std::string installed = install + name, backup = installed + ".old";
    bool done;
    if (never_missing) {
      const std::string staged = installed + ".tmp";
      done = CopyFile(download + name, staged);
      unlink(backup.c_str());
      done = done && link(installed.c_str(), backup.c_str()) == 0 &&
             rename(staged.c_str(), installed.c_str()) == 0;
    } else {
      unlink(backup.c_str());
      done = rename(installed.c_str(), backup.c_str()) == 0 && CopyFile(download + name, installed);
    }
    if (!done)
      ++failed;
  }
  if (failed)
    std::fprintf(stderr, "bare_exchange: %d files failed\n", failed);
  return failed ? 1 : 0;
}
