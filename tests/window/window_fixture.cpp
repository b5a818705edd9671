/*
 * Sets up the application once for all tests through a gtest global environment, and lets tests
 * pump the UI loop with a deadline. TScriptedForm forwards each UI hand-over to the test's hooks.
 * Its run is either the test's body in a TTestExec or the whole run in a TWatchedExec, and its
 * destructor waits for the run to end. TMessageBoxCloser guards its records with a mutex, because
 * a watcher may record from another thread.
 */
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/application.h"

namespace {

// The toolkit is set up once for the whole test program, as the program start does.
class TApplicationEnvironment : public testing::Environment {
public:
  void SetUp() override {
    Application().Initialize();
    Application().Title = u"KELVO Updater application";
  }
};

// gtest takes ownership of the environment and calls SetUp before the first test.
[[maybe_unused]] testing::Environment* const kApplication =
    testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // done is checked before the deadline, so a condition that already holds returns true without
  // pumping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpFor(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The extra second keeps the deadline from coming first. For example, PumpFor(50) ends after 50
  // ms, while its deadline is at 1050 ms.
  PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
}

TScriptedForm::~TScriptedForm() {
  // Without a worker, WorkerEnded is never set and the wait would run out the full 20 s default.
  if (WorkersCreated > 0)
    PumpUntil([this] { return WorkerEnded.load(); });
}

void TScriptedForm::ShowAndStart() {
  View().Show();
  ASSERT_TRUE(PumpUntil([this] { return WorkersCreated > 0; })) << "the window was never activated";
}

namespace {

// The whole update run, telling the test when it has ended.
class TWatchedExec : public TExec {
public:
  explicit TWatchedExec(TScriptedForm& form) : TExec(form), form_(form) {}
  ~TWatchedExec() override {
    // RunLogName is set before the atomic WorkerEnded, so a test that sees the run ended can read
    // it.
    form_.RunLogName = FilenameLOG;
    form_.WorkerEnded = true;
  }

private:
  TScriptedForm& form_;
};

}  // namespace

void TScriptedForm::SetStatusText(const std::u16string& text) {
  TFormUpdater::SetStatusText(text);
  // The hook runs after the base has updated the window, so it sees the text in place.
  if (AtHandOver)
    AtHandOver(TChannel::ChBottom, text);
}

void TScriptedForm::AppendLogLine(const std::u16string& text) {
  TFormUpdater::AppendLogLine(text);
  if (AtHandOver)
    AtHandOver(TChannel::Log, text);
}

void TScriptedForm::ShowMessageBox(const std::u16string& text) {
  // Called before the base shows the box, because the box's modal loop would hold the UI thread.
  if (AtHandOver)
    AtHandOver(TChannel::Shwmess, text);
  TFormUpdater::ShowMessageBox(text);
}

void TScriptedForm::ShowFileProgress(const TFileProgress& progress) {
  TFormUpdater::ShowFileProgress(progress);
  if (AtProgress)
    AtProgress(progress);
}

TExec* TScriptedForm::NewExec() {
  ++WorkersCreated;
  if (whole_run_)
    return new TWatchedExec(*this);
  return new TTestExec(*this, body_, WorkerEnded);
}

std::vector<TMessageBoxSeen> TMessageBoxCloser::Seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

void TMessageBoxCloser::Record(TMessageBoxSeen seen) {
  std::lock_guard lock(mutex_);
  seen_.push_back(std::move(seen));
}
