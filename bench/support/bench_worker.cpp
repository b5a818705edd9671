/*
 * TBenchWorker runs each body on a fresh TTestExec against its headless host, with the body's
 * folders and a run log name that carries the process id. Run starts the worker and pumps the host
 * until OnTerminate fires, then waits for the exec's ended flag. RemoveLog deletes the log between
 * iterations, and the destructor deletes it too.
 */
#include "support/bench_worker.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "base/text.h"
#include "platform/path.h"
#include "support/temp_dir.h"
#include "support/test_exec.h"

TBenchWorker::TBenchWorker() : log_name_(u"update_bench_" + IntToText(getpid()) + u".log") {
  host_.KeepLines = false;
}

TBenchWorker::~TBenchWorker() { RemoveLog(); }

std::u16string TBenchWorker::LogPath() const {
  // The run log sits in the program's own folder, with a separator added before the name.
  std::u16string folder = ExtractFilePath(ProgramPath());
  IncludeBackslash(folder);
  return folder + log_name_;
}

void TBenchWorker::RemoveLog() const {
  // The error_code overload makes a missing log (no line written yet) harmless instead of
  // throwing.
  std::error_code ignored;
  std::filesystem::remove(ToFsPath(LogPath()), ignored);
}

void TBenchWorker::Run(const std::u16string& exe_path, const std::u16string& user_path,
                       const std::function<void(TExec&)>& body) {
  std::atomic<bool> ended{false};
  auto* worker = new TTestExec(
      host_,
      [&](TTestExec& exec) {
        // Set on the worker thread before the body runs, so every Log call in the body uses these
        // folders and this log.
        exec.FilenameLOG = log_name_;
        exec.Exe_Path = exe_path;
        exec.User_Path = user_path;
        body(exec);
      },
      ended);
  // The completion handler wakes this thread at once; the worker frees itself just after.
  std::atomic<bool> terminated{false};
  worker->OnTerminate = [&](TThread*) { terminated = true; };
  worker->Start();
  if (!host_.PumpUntil([&] { return terminated.load(); }, 3600 * 1000))
    throw std::runtime_error("the worker did not end within the hour");
  // The lambdas capture ended and terminated by reference, so Run keeps both alive until the
  // worker has set them.
  while (!ended)
    std::this_thread::yield();
}
