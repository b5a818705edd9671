// Appending details-log lines to the real window's MemoLog (FLTK on Linux, Win32 on
// Windows): 10,000 lines, then 100,000, each appended through the window's own append on
// the UI thread and followed by one turn of the event loop, as a run hands its lines
// over. Prints the median time of each count over the repetitions and their ratio.
// A program of its own rather than a Google Benchmark one: the library has no Windows
// build here, and both toolkits must be timed alike.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "app/form_updater.h"
#include "support/test_exec.h"

namespace {

// The window with a run that ends at once, so that nothing but the appends happens.
class TQuietForm : public TFormUpdater {
public:
  std::atomic<bool> RunEnded{false};

protected:
  TExec* NewExec() override { return new TTestExec(*this, [](TTestExec&) {}, RunEnded); }
};

// Milliseconds to append `count` lines to a new window's unfolded details log.
double AppendMilliseconds(int count) {
  TQuietForm form;
  form.View().Show();
  while (!form.RunEnded)
    Application().ProcessMessages();
  form.ButtonDetailsClick();
  Application().ProcessMessages();
  const std::u16string line = u"Copie le fichier : C:\\Kelvo\\Download\\plugins\\chart.dll en C:\\Kelvo\\plugins\\chart.dll";
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    form.AppendLogLine(line);
    Application().ProcessMessages();
  }
  // Until the last line is in the control and in view.
  if (!form.View().LastLogLineVisible()) {
    std::fprintf(stderr, "memo_log_append: the last line is not in view\n");
    std::exit(1);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The window may now close.
  form.Allowclose = true;
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // memo_log_append [REPETITIONS [FEWER MORE]]: by default 3 of 10,000 and 100,000.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int counts[2] = {argc > 3 ? std::atoi(argv[2]) : 10000, argc > 3 ? std::atoi(argv[3]) : 100000};
  Application().Initialize();
  Application().Title = u"KELVO Updater application";
  std::vector<double> times[2];
  // In turn, so that a change in the machine's load reaches both counts alike.
  for (int r = 0; r < repetitions; ++r)
    for (int k = 0; k < 2; ++k)
      times[k].push_back(AppendMilliseconds(counts[k]));
  double medians[2];
  for (int k = 0; k < 2; ++k) {
    medians[k] = Median(times[k]);
    std::printf("%d lines: %.1f ms\n", counts[k], medians[k]);
    std::fflush(stdout);
  }
  std::printf("ratio: %.2f\n", medians[1] / medians[0]);
  return 0;
}
