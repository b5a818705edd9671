// Reading a release manifest, every source checked for existence and for its size
// against the hive, beside a plain loop that only tests existence and measures the size
// of the same files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "base/text.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "run/exec.h"
#include "run/file_size_of.h"
#include "run/manifest_entry.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"
#include "support/bench_worker.h"
#include "support/release_fixture.h"

namespace fs = std::filesystem;

namespace {

// One release per entry count, made on first use and removed at exit; its hive is the
// one the store reads.
class TReleases {
public:
  ~TReleases() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& Use(int count) {
    if (root_.empty()) {
      std::string folder = (fs::temp_directory_path() / "update-bench-XXXXXX").string();
      if (!mkdtemp(folder.data()))
        throw std::runtime_error("no temporary folder");
      root_ = folder;
    }
    auto [at, added] = made_.try_emplace(count, root_ / std::to_string(count));
    if (added)
      TReleaseFixture::Make(at->second, count, 4096);
    setenv("XDG_CONFIG_HOME", TReleaseFixture::ConfigHome(at->second).c_str(), 1);
    return at->second;
  }

private:
  fs::path root_;
  std::map<int, fs::path> made_;
};

TReleases releases;

// Reads the release's [LocalFiles] section on a real worker once per iteration, its
// details log handed to the UI thread line by line and its run log written; how many
// files it accepted.
size_t ReadLocalFiles(benchmark::State& state, const fs::path& root) {
  const std::u16string download = TReleaseFixture::DownloadFolder(root);
  TBenchWorker worker;
  size_t accepted = 0;
  for (auto _ : state) {
    worker.Run(TReleaseFixture::InstallFolder(root), download, [&](TExec& exec) {
      TfilesLists lists;
      exec.LoadLocalFilesToReplace(download, u"[LocalFiles]", u"[end]", lists, true);
      accepted = lists.FileListOrg.size();
    });
    state.PauseTiming();
    worker.RemoveLog();
    state.ResumeTiming();
  }
  return accepted;
}

void ReadManifest(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (ReadLocalFiles(state, releases.Use(count)) != static_cast<size_t>(count))
    state.SkipWithError("the reader did not accept every file");
  state.SetItemsProcessed(state.iterations() * count);
}

// A manifest of one line of 1 GiB inside the section (a binary download saved under its
// name; sparse, so it costs no disk): the peak memory of the process is reported. It is
// registered first so that it runs first and no other case's memory is in the figure.
void ReadOneGibibyteLine(benchmark::State& state) {
  const fs::path& root = releases.Use(1);
  const std::u16string download = TReleaseFixture::DownloadFolder(root);
  const fs::path manifest = fs::path(ToUtf8(download)) / "current_release.txt";
  const fs::path kept = manifest.string() + ".kept";
  fs::rename(manifest, kept);
  {
    int fd = open(manifest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string head = "[LocalFiles]\r\n";
    if (fd < 0 || write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
        ftruncate(fd, off_t{1} << 30) != 0)
      state.SkipWithError("the manifest was not made");
    close(fd);
  }
  const size_t accepted = ReadLocalFiles(state, root);
  fs::rename(kept, manifest);
  if (accepted != 0)
    state.SkipWithError("the line was taken for an entry");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB
  state.SetBytesProcessed(state.iterations() * (int64_t{1} << 30));
}

// What a user's own loop over the same files would do: test that each exists and
// measure its size. Hands each file found to `found`, and returns the sizes' sum.
template <typename Found>
uintmax_t EachFileWithSize(const std::string& download, int count, Found found) {
  uintmax_t total = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = TReleaseFixture::FileName(i);
    const fs::path file = download + name;
    if (fs::is_regular_file(file)) {
      total += fs::file_size(file);
      found(name);
    }
  }
  return total;
}

void ExpectEveryFile(benchmark::State& state, uintmax_t total, int count) {
  if (total != static_cast<uintmax_t>(count) * 4096)
    state.SkipWithError("the loop did not find every file");
  state.SetItemsProcessed(state.iterations() * count);
}

void ExistsAndSizeLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::string download = (releases.Use(count) / "download").string() + "/";
  uintmax_t total = 0;
  for (auto _ : state) {
    total = EachFileWithSize(download, count, [](const std::string&) {});
    benchmark::DoNotOptimize(total);
  }
  ExpectEveryFile(state, total, count);
}

// The least any reader may cost under the run's rules: the same loop on the worker, with
// the two details-log lines the reader writes for each accepted file, each handed to the
// UI thread and waited for, and each appended to the run log by its own open and close.
void ExistsAndSizeLoopWithLogLines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path& root = releases.Use(count);
  const std::string download = (root / "download").string() + "/";
  const std::u16string install = TReleaseFixture::InstallFolder(root);
  TBenchWorker worker;
  uintmax_t total = 0;
  for (auto _ : state) {
    worker.Run(install, FromUtf8(download), [&](TExec& exec) {
      total = EachFileWithSize(download, count, [&](const std::string& name) {
        exec.Log(u"Ajouté (origine) : " + FromUtf8(download + name));
        exec.Log(u"Destination : " + install + FromUtf8(name));
      });
    });
    state.PauseTiming();
    worker.RemoveLog();
    state.ResumeTiming();
  }
  ExpectEveryFile(state, total, count);
}

// What the operating system alone charges for the run's rules: the same loop, with two
// lines appended to a file per entry, each by its own open, write and close, and nothing
// handed over.
void ExistsAndSizeLoopWithFileLines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const fs::path& root = releases.Use(count);
  const std::string download = (root / "download").string() + "/";
  const std::string log = (root / "lines.log").string();
  uintmax_t total = 0;
  for (auto _ : state) {
    total = EachFileWithSize(download, count, [&](const std::string& name) {
      for (const std::string& line : {"15/12/2026 17:20:00 : Ajouté (origine) : " + download + name + "\r\n",
                                      "15/12/2026 17:20:00 : Destination : /install/" + name + "\r\n"}) {
        int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
          state.SkipWithError("the line was not written");
        close(fd);
      }
    });
    state.PauseTiming();
    fs::remove(log);
    state.ResumeTiming();
  }
  ExpectEveryFile(state, total, count);
}

// The reader's own work for one entry, step by step and without its log lines: the
// entry's paths; then also the existence test; then also the expected size from the
// hive (which looks at the hive file for changes first); then also the measured size.
void ReaderSteps(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int steps = static_cast<int>(state.range(1));
  const fs::path& root = releases.Use(count);
  TEntryFolders folders{TReleaseFixture::DownloadFolder(root), TReleaseFixture::InstallFolder(root), {}, {}};
  TDatabaseRegistry store;
  int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const TManifestEntry entry = ResolveEntry(FromUtf8(TReleaseFixture::FileName(i)), folders);
      if (steps >= 1)
        sum += FileSystem().FileExists(entry.Source);
      if (steps >= 2)
        sum += ReadExpectedSize(store, BareFileName(entry.SourceName));
      if (steps >= 3)
        sum += FileSizeOf(entry.Source);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(ReadOneGibibyteLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ReadManifest)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExistsAndSizeLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExistsAndSizeLoopWithFileLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExistsAndSizeLoopWithLogLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReaderSteps)->ArgsProduct({{100000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
