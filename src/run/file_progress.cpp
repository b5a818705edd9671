/*
 * Remembers the progress last handed to the window and when. Begin and Hide hand over at once,
 * Advance only at a phase's last step or after the interval, and an unchanged value is never
 * handed over again.
 */
#include "run/file_progress.h"

#include "platform/system.h"
#include "run/exec.h"

TFileProgressReporter::~TFileProgressReporter() {
  try {
    Hide();
  } catch (...) {
    // The window has gone: nothing is left to hide.
  }
}

void TFileProgressReporter::Begin(TFilePhase phase, int64_t done, int64_t total) {
  progress_ = {phase, done, total};
  HandOver();
}

void TFileProgressReporter::Advance(int64_t done) {
  progress_.Done = done;
  // A rollback counts down, so it ends at zero; the other phases end at Total.
  const bool last_step = progress_.Phase == TFilePhase::Rollback ? done <= 0 : done >= progress_.Total;
  if (last_step || System().TickCountMs() - shown_at_ms_ >= kFileProgressIntervalMs)
    HandOver();
}

void TFileProgressReporter::Hide() {
  progress_ = {};
  HandOver();
}

void TFileProgressReporter::HandOver() {
  if (progress_ == shown_)
    return;
  exec_.ShowProgress(progress_);
  shown_ = progress_;
  shown_at_ms_ = System().TickCountMs();
}
