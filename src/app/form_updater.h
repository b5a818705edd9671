// TFormUpdater: the updater window's behaviour, shared by the platform views: creation,
// the one run per window, the refused closes, the details button and the run's end.
#pragma once

#include <memory>
#include <string>

#include "app/form_layout.h"
#include "app/form_view.h"
#include "run/updater_window.h"

class TExec;
class TThread;

class TFormUpdater : public TUpdaterWindow {
public:
  // Creates the window and its controls from the built-in layout, then runs FormCreate.
  TFormUpdater();
  ~TFormUpdater() override;
  TFormUpdater(const TFormUpdater&) = delete;
  TFormUpdater& operator=(const TFormUpdater&) = delete;

  // Event handlers; the view calls them on the UI thread.
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& CanClose);
  void ButtonDetailsClick();
  void ExecTerminated(TThread* Sender);

  // TUpdaterWindow: the worker's channels reach the controls here (UI thread).
  void SetStatusText(const std::u16string& text) override;
  void AppendLogLine(const std::u16string& text) override;
  void ShowMessageBox(const std::u16string& text) override;
  void* OwnerHandle() const override;

  TFormView& View() { return *view_; }
  // Sets a layout property by name on the window ("FormUpdater") or one of its controls.
  TFormLayoutTarget& Layout() { return *layout_; }

protected:
  // The worker of a run, created suspended. Tests give it a body of their own.
  virtual TExec* NewExec();

private:
  TExec* Exec = nullptr;  // not owned: it frees itself when it ends
  bool activated_ = false;
  std::unique_ptr<TFormView> view_;
  std::unique_ptr<TFormLayoutTarget> layout_;
};
