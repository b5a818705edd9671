// The progress of the file phases of a run, as the window's bar shows it, and the
// worker's side that hands it to the UI thread no more often than the eye can follow.
#pragma once

#include <cstdint>

class TExec;

enum class TFilePhase {
  Hidden,    // no file phase: the bar is hidden
  Staging,   // bytes of the staged files against the bytes of all accepted files
  Commit,    // files committed against the files to commit
  Rollback,  // files still committed, running back to none
};

struct TFileProgress {
  TFilePhase Phase = TFilePhase::Hidden;
  int64_t Done = 0;
  int64_t Total = 0;
  bool operator==(const TFileProgress&) const = default;
};

// Hands the progress of one installation to the window: every change of phase and every
// phase's last step at once, the steps between at most every kFileProgressIntervalMs on
// the system's tick clock. Hides the bar again when it goes.
class TFileProgressReporter {
public:
  explicit TFileProgressReporter(TExec& exec) : exec_(exec) {}
  ~TFileProgressReporter();
  TFileProgressReporter(const TFileProgressReporter&) = delete;
  TFileProgressReporter& operator=(const TFileProgressReporter&) = delete;

  void Begin(TFilePhase phase, int64_t done, int64_t total);
  // The phase has come to `done`; its last step is where it ends (Total, or none left
  // in a rollback).
  void Advance(int64_t done);
  void Hide();

private:
  void HandOver();

  TExec& exec_;
  TFileProgress progress_;
  TFileProgress shown_;
  int64_t shown_at_ms_ = 0;
};

// About twenty pictures a second: each hand-over waits for the UI thread.
inline constexpr int64_t kFileProgressIntervalMs = 50;
