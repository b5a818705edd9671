// TFormUpdater: the updater window's behaviour, shared by the platform views: creation,
// the language switch and the one run per window, the refused closes, the details button,
// the progress of the file phases and the run's end.
#pragma once

#include <memory>
#include <string>

#include "app/form_layout.h"
#include "app/form_view.h"
#include "lang/layout_target.h"
#include "run/updater_window.h"

class TExec;
class TThread;

class TFormUpdater : public TUpdaterWindow, public TLayoutForm, public TFormEvents {
public:
  // Creates the window and its controls, reads the layout "TFORMUPDATER" of the program
  // into them, then runs FormCreate.
  TFormUpdater();
  ~TFormUpdater() override;

  // Event handlers; the view calls them on the UI thread.
  void FormCreate();
  void FormActivate() override;
  void FormCloseQuery(bool& CanClose) override;
  void ButtonDetailsClick() override;
  void ExecTerminated(TThread* Sender);
  // The application's title, as set when the box shows.
  std::u16string MessageBoxTitle() const override;

  // TUpdaterWindow: the worker's channels reach the controls here (UI thread).
  void SetStatusText(const std::u16string& text) override;
  void AppendLogLine(const std::u16string& text) override;
  void ShowMessageBox(const std::u16string& text) override;
  void ShowFileProgress(const TFileProgress& progress) override;
  void* OwnerHandle() const override;

  // TLayoutForm: layouts set properties on the window and its controls by name.
  bool SetProperty(std::u16string_view name, const TLayoutValue& value) override;
  std::vector<std::u16string> ClassChain() const override { return {u"TFormUpdater", u"TForm"}; }
  TLayoutComponent* FindComponent(std::u16string_view name) override { return layout_->FindControl(name); }
  void Loaded() override { layout_->PlaceProgressFiles(); }

  TFormView& View() { return *view_; }
  // A run was started and has not yet made its last hand-over (UI thread).
  bool RunActive() const { return Exec != nullptr; }

protected:
  // The worker of a run, created suspended. Tests give it a body of their own.
  virtual TExec* NewExec();

private:
  void ApplyLanguageSetting();

  TExec* Exec = nullptr;  // not owned: it frees itself when it ends
  bool activated_ = false;
  std::unique_ptr<TFormView> view_;
  std::unique_ptr<TFormLayout> layout_;
};
