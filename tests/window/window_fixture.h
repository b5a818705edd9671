// The real updater window under test: the application set up once, a window whose worker
// body the test gives, the UI loop pumped by the test, and what a user does to the window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/form_updater.h"
#include "support/test_exec.h"

// Runs the UI loop until `done` holds or the time runs out; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 20000);
void PumpFor(int ms);

// The worker's channels, by the names it writes them through.
enum class TChannel { ChBottom, Log, Shwmess };

// The updater window, whose run is the body the test gives, or the whole update run.
class TScriptedForm : public TFormUpdater {
public:
  using TBody = std::function<void(TTestExec&)>;
  explicit TScriptedForm(TBody body = [](TTestExec&) {}) : body_(std::move(body)) {}
  struct TWholeRun {};
  explicit TScriptedForm(TWholeRun) : whole_run_(true) {}
  // Waits for the run: nothing the worker posts may reach a window that is gone.
  ~TScriptedForm() override;

  // Shows the window and waits for its first activation to start the run.
  void ShowAndStart();
  bool RunEnded() const { return WorkersCreated > 0 && WorkerEnded; }

  // Called on the UI thread at each hand-over of the run: once a status text or a
  // details-log line has reached the window, and before a message box shows.
  std::function<void(TChannel, const std::u16string&)> AtHandOver;
  // Called on the UI thread at each hand-over of the file progress, once the bar shows it.
  std::function<void(const TFileProgress&)> AtProgress;
  void SetStatusText(const std::u16string& text) override;
  void AppendLogLine(const std::u16string& text) override;
  void ShowMessageBox(const std::u16string& text) override;
  void ShowFileProgress(const TFileProgress& progress) override;

  int WorkersCreated = 0;
  std::atomic<bool> WorkerEnded{false};
  std::u16string RunLogName;  // the whole run's run log, beside the test program

protected:
  TExec* NewExec() override;

private:
  TBody body_;
  bool whole_run_ = false;
};

// What a user does, through the window system.
void ClickDetailsButton(TFormView& view);
void CloseAsTheUser(TFormView& view);  // the close button of the window's frame
int ScreenWidth();  // in the pixels of the view's geometry
// The details log as its control holds it now, without lines a view still keeps back.
std::u16string DetailsLogShown(TFormView& view);
// The scroll bars the details log shows now.
bool HorizontalScrollBarShown(TFormView& view);
bool VerticalScrollBarShown(TFormView& view);
// Saves a picture of the window as <name>.bmp (Windows) or <name>.ppm (Linux) in the
// folder UPDATE_SCREENSHOTS names; does nothing without it.
void SaveScreenshot(TFormView& view, const std::string& name);

struct TMessageBoxSeen {
  std::u16string Title;
  std::vector<std::u16string> Texts;  // the texts the box shows
  std::u16string DetailsLog;          // what the window's details log showed meanwhile
};

// Answers every message box of the program with its OK button, as soon as it shows; with a
// window, also notes what its details log showed.
class TMessageBoxCloser {
public:
  explicit TMessageBoxCloser(TFormView* window = nullptr);
  ~TMessageBoxCloser();
  TMessageBoxCloser(const TMessageBoxCloser&) = delete;
  TMessageBoxCloser& operator=(const TMessageBoxCloser&) = delete;

  std::vector<TMessageBoxSeen> Seen() const;
  void Record(TMessageBoxSeen seen);

  struct TWatcher;  // the platform's part

private:
  mutable std::mutex mutex_;
  std::vector<TMessageBoxSeen> seen_;
  std::unique_ptr<TWatcher> watcher_;
};
