// What the worker needs of the updater window: the status label, the details log, the
// message box, the progress of the file phases, the two flags, and the window that owns
// a launch.
#pragma once

#include <atomic>
#include <string>

#include "run/file_progress.h"

class TUpdaterWindow {
public:
  virtual ~TUpdaterWindow() = default;

  // Written by the worker, read on the UI thread; each only goes from false to true
  // during a run.
  std::atomic<bool> Allowclose{false};
  std::atomic<bool> Close_this_app{false};

  // UI thread only. The caption of LabelBottom, repainted at once.
  virtual void SetStatusText(const std::u16string& text) = 0;
  // UI thread only. A new last line of MemoLog, scrolled into view.
  virtual void AppendLogLine(const std::u16string& text) = 0;
  // UI thread only. The modal message box; returns when the user has closed it.
  virtual void ShowMessageBox(const std::u16string& text) = 0;
  // UI thread only. The progress of the file phases; a window without a bar ignores it.
  virtual void ShowFileProgress(const TFileProgress&) {}
  // The application's window handle, owner of the launch (nullptr for none).
  virtual void* OwnerHandle() const { return nullptr; }
};
