// Reading many values through one settings store: the hive file is parsed once, so the
// time grows linearly with the number of values read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"

namespace fs = std::filesystem;

namespace {

// A hive of `count` recorded file sizes under a temporary configuration folder.
class TBenchHive {
public:
  explicit TBenchHive(int count) {
    std::string folder = (fs::temp_directory_path() / "update-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
      throw std::runtime_error("no temporary folder");
    folder_ = folder;
    fs::create_directories(folder_ / "kelvo");
    std::ofstream out(folder_ / "kelvo" / "registry.reg", std::ios::binary);
    out << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\n";
    for (int i = 0; i < count; ++i) {
      Names.push_back(u"file" + IntToText(i) + u".dll");
      out << "\"" << ToUtf8(Names.back()) << "\"=\"" << 1000 + i << "\"\n";
    }
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~TBenchHive() {
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder_);
  }

  std::vector<std::u16string> Names;

private:
  fs::path folder_;
};

// One store from creation to destruction, reading every value once; the first read
// parses the file.
void ReadValuesThroughOneStore(benchmark::State& state) {
  TBenchHive hive(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TDatabaseRegistry store;
    for (const std::u16string& name : hive.Names)
      benchmark::DoNotOptimize(ReadExpectedSize(store, name));
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(ReadValuesThroughOneStore)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
