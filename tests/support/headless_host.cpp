/*
 * Stands in for the updater window. The constructor binds the main-thread queue with no window,
 * the overrides record texts only while KeepLines is set, and PumpUntil runs posted work until
 * `done` holds.
 */
#include "support/headless_host.h"

#include <chrono>

#include "platform/main_thread.h"

THeadlessHost::THeadlessHost() { MainThreadQueue().Bind(nullptr); }

void THeadlessHost::SetStatusText(const std::u16string& text) {
  if (KeepLines)
    StatusTexts.push_back(text);
}

void THeadlessHost::AppendLogLine(const std::u16string& text) {
  if (KeepLines)
    LogLines.push_back(text);
}

void THeadlessHost::ShowMessageBox(const std::u16string& text) {
  if (KeepLines)
    MessageBoxes.push_back(text);
  if (OnMessageBox)
    OnMessageBox(text);
}

bool THeadlessHost::PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    // Runs work posted to the main-thread queue, waiting up to 10 ms for some to arrive, before
    // the next check of `done`.
    MainThreadQueue().WaitAndRunPosted(10);
  }
  return true;
}
