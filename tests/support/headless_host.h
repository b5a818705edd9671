// A headless updater window for tests and benchmarks: it plays the UI thread, records
// what the worker reports, and answers message boxes itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/updater_window.h"

class THeadlessHost : public TUpdaterWindow {
public:
  // Makes the calling thread the UI thread of the program.
  THeadlessHost();

  void SetStatusText(const std::u16string& text) override;
  void AppendLogLine(const std::u16string& text) override;
  void ShowMessageBox(const std::u16string& text) override;

  // Plays the UI thread until `done` holds or the time runs out; returns `done()`.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 60000);

  std::vector<std::u16string> StatusTexts;  // every status text, in order
  std::vector<std::u16string> LogLines;     // every details-log line, in order
  std::vector<std::u16string> MessageBoxes; // every message box text, in order
  bool KeepLines = true;                    // false: record nothing (benchmarks)
  // Called on the UI thread while a message box is "open"; the box closes on return.
  std::function<void(const std::u16string&)> OnMessageBox;
  std::u16string Status() const { return StatusTexts.empty() ? u"''" : StatusTexts.back(); }
};
