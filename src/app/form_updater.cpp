#include "app/form_updater.h"

#include "lang/messages.h"
#include "run/exec.h"

TFormUpdater::TFormUpdater()
    : view_(CreateFormView(*this)), layout_(std::make_unique<TFormLayoutTarget>(*view_)) {
  ApplyLayout(*layout_, BuiltInFormLayout());
  FormCreate();
}

TFormUpdater::~TFormUpdater() = default;

void TFormUpdater::FormCreate() { view_->SetCaption(TControlId::FormUpdater, MessageText(65130)); }

void TFormUpdater::FormActivate() {
  // The window is activated again after every message box and whenever the user comes
  // back to it: only the first activation may switch the language and start the run.
  if (activated_)
    return;
  activated_ = true;
  Allowclose = false;
  Close_this_app = false;
  Exec = NewExec();
  Exec->OnTerminate = [this](TThread* Sender) { ExecTerminated(Sender); };
  Exec->Start();
}

void TFormUpdater::FormCloseQuery(bool& CanClose) { CanClose = Allowclose; }

void TFormUpdater::ButtonDetailsClick() { view_->SetBound(TControlId::FormUpdater, TBound::Height, 245); }

void TFormUpdater::ExecTerminated(TThread*) {
  // The worker frees itself once this returns.
  Exec = nullptr;
  if (Close_this_app)
    view_->Close();
}

void TFormUpdater::SetStatusText(const std::u16string& text) { view_->SetCaption(TControlId::LabelBottom, text); }

void TFormUpdater::AppendLogLine(const std::u16string& text) { view_->AppendLogLine(text); }

void TFormUpdater::ShowMessageBox(const std::u16string& text) { view_->ShowMessageBox(text); }

void* TFormUpdater::OwnerHandle() const { return view_->Handle(TControlId::FormUpdater); }

TExec* TFormUpdater::NewExec() { return new TExec(*this); }
