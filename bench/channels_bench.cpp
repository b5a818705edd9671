// The price of one details-log line, and of its two parts: the hand-over to the UI
// thread (waited for) and the run log line (file opened, appended to, closed).
#include <benchmark/benchmark.h>

#include "run/exec.h"
#include "support/bench_worker.h"

namespace {

constexpr int kLines = 10000;

// A whole Log write: the hand-over, then the run log line.
void LogLine(benchmark::State& state) {
  TBenchWorker worker;
  for (auto _ : state) {
    worker.Run(u"", u"", [](TExec& exec) {
      for (int i = 0; i < kLines; ++i)
        exec.Log(u"Ajouté (origine) : /tmp/update-bench-000000/100000/download/file000042.dll");
    });
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

// The hand-over alone: an empty call run on the UI thread and waited for.
void HandOver(benchmark::State& state) {
  TBenchWorker worker;
  for (auto _ : state) {
    worker.Run(u"", u"", [](TExec& exec) {
      for (int i = 0; i < kLines; ++i)
        exec.Synchronize([] {});
    });
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(LogLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
