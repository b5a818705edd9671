// Runs a body on a real worker (TExec) while the calling thread plays the UI thread
// through a headless host that keeps no lines: every hand-over is made and waited for,
// and the run log is written beside the program, one open and close per line.
#pragma once

#include <functional>
#include <string>

#include "run/exec.h"
#include "support/headless_host.h"

class TBenchWorker {
public:
  TBenchWorker();
  ~TBenchWorker();  // removes the run log
  TBenchWorker(const TBenchWorker&) = delete;
  TBenchWorker& operator=(const TBenchWorker&) = delete;

  // Runs `body` on a new worker whose folders are set and returns once the worker has
  // ended. Throws when it has not ended within the hour.
  void Run(const std::u16string& exe_path, const std::u16string& user_path,
           const std::function<void(TExec&)>& body);

  // The run log of this process.
  std::u16string LogPath() const;
  void RemoveLog() const;

private:
  THeadlessHost host_;
  std::u16string log_name_;
};
