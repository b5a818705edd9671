// The bare minimum of an exchange, for comparison: for each file of a release laid out
// by exchange_run, rename the installed file to its backup name and copy the new file
// into place, with nothing logged and nothing checked beyond the calls' own results.
// The backup of the previous exchange is erased first: renaming onto it would be slower
// still, as ext4 then writes the renamed file's data out before the rename.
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_exchange ROOT COUNT\n");
    return 2;
  }
  const std::string download = std::string(argv[1]) + "/download/";
  const std::string install = std::string(argv[1]) + "/install/";
  const int count = std::atoi(argv[2]);
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%06d.dll", i);
    const std::string installed = install + name, backup = installed + ".old";
    unlink(backup.c_str());
    if (rename(installed.c_str(), backup.c_str()) != 0 || !CopyFile(download + name, installed))
      ++failed;
  }
  if (failed)
    std::fprintf(stderr, "bare_exchange: %d files failed\n", failed);
  return failed ? 1 : 0;
}
