// The updater's side of the process-level comparisons: lays out a release, exchanges its
// files on a real worker with every log line, or reads its manifest and then exchanges.
#include <stdlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "base/text.h"
#include "run/exec.h"
#include "support/bench_worker.h"
#include "support/release_fixture.h"

namespace fs = std::filesystem;

namespace {

// Prints the three forms and returns 2, the exit code for every malformed call: too few arguments,
// an unknown mode, or a mode given the wrong number of arguments.
int Usage() {
  std::fprintf(stderr,
               "usage: exchange_run prepare ROOT COUNT BYTES   lay out a release of COUNT files\n"
               "       exchange_run exchange ROOT COUNT        exchange every file of the release\n"
               "       exchange_run read-and-exchange ROOT COUNT\n"
               "                                               read the manifest, then exchange\n");
  return 2;
}

// Exchanges each pair on the worker, as the run does after reading the manifest.
void ExchangeAll(TExec& exec, const TfilesLists& lists) {
  // FileListOrg and FileListDest are parallel lists: entry i pairs a downloaded source with its
  // installed destination. The loop is driven by FileListOrg's size.
  for (size_t i = 0; i < lists.FileListOrg.size(); ++i)
    exec.ExchangeFile(lists.FileListOrg[i], lists.FileListDest[i]);
}

int Exchange(const fs::path& root, int count, bool read_manifest) {
  const std::u16string download = TReleaseFixture::DownloadFolder(root);
  const std::u16string install = TReleaseFixture::InstallFolder(root);
  // The last argument 1 overwrites any existing value, so the store reads the hive that Make wrote
  // under this root.
  setenv("XDG_CONFIG_HOME", TReleaseFixture::ConfigHome(root).c_str(), 1);
  int copied = 0;
  TBenchWorker worker;
  worker.Run(install, download, [&](TExec& exec) {
    TfilesLists lists;
    if (read_manifest) {
      // The reader fills both lists from current_release.txt in the download folder. The other
      // branch builds the same pairs directly from the file names Make used, so the manifest is
      // not read.
      exec.LoadLocalFilesToReplace(download, u"[LocalFiles]", u"[end]", lists, true);
    } else {
      for (int i = 0; i < count; ++i) {
        const std::u16string name = FromUtf8(TReleaseFixture::FileName(i));
        lists.FileListOrg.push_back(download + name);
        lists.FileListDest.push_back(install + name);
      }
    }
    ExchangeAll(exec, lists);
    // Read inside the body, while the worker still exists. The caller compares it with count: with
    // 1000 requested and 998 copied, it prints "998 of 1000" and returns 1.
    copied = exec.FileCopied;
  });
  if (copied != count) {
    std::fprintf(stderr, "exchange_run: %d of %d files copied\n", copied, count);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4)
    return Usage();
  const std::string mode = argv[1];
  const fs::path root = argv[2];
  // atoi gives 0 for a non-numeric count, so prepare then lays out a release with an empty
  // section.
  const int count = std::atoi(argv[3]);
  // Make throws when root already exists or a write fails, and Run throws when the worker runs
  // past the hour. Both are reported here with exit code 1.
  try {
    if (mode == "prepare" && argc == 5) {
      TReleaseFixture::Make(root, count, std::strtoull(argv[4], nullptr, 10));
      return 0;
    }
    if (mode == "exchange" && argc == 4)
      return Exchange(root, count, false);
    if (mode == "read-and-exchange" && argc == 4)
      return Exchange(root, count, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exchange_run: %s\n", e.what());
    return 1;
  }
  return Usage();
}
