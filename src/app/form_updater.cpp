#include "app/form_updater.h"

#include <algorithm>
#include <cstdint>

#include "app/application.h"
#include "base/exception.h"
#include "lang/component_resource.h"
#include "lang/language_module.h"
#include "lang/messages.h"
#include "run/exec.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"

TFormUpdater::TFormUpdater() : view_(CreateFormView(*this)), layout_(std::make_unique<TFormLayout>(*view_)) {
  ReadComponentResource(u"TFORMUPDATER", nullptr, *this);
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
  try {
    ApplyLanguageSetting();
  } catch (const Exception& failure) {
    // A language module whose layout cannot be applied must not stop the update, nor
    // leave a window that can never be closed: the run goes on in the texts installed.
    view_->AppendLogLine(failure.Message());
  }
  Allowclose = false;
  Close_this_app = false;
  Exec = NewExec();
  Exec->OnTerminate = [this](TThread* Sender) { ExecTerminated(Sender); };
  Exec->Start();
}

void TFormUpdater::ApplyLanguageSetting() {
  TDatabaseRegistry store;
  std::u16string language;
  ReadSetting(store, kLangSelected, language);
  if (language == u"US")
    LoadLanguageModule(TLanguageId{1033});
}

void TFormUpdater::FormCloseQuery(bool& CanClose) { CanClose = Allowclose; }

void TFormUpdater::ButtonDetailsClick() { view_->SetBound(TControlId::FormUpdater, TBound::Height, 245); }

std::u16string TFormUpdater::MessageBoxTitle() const { return Application().Title; }

void TFormUpdater::ExecTerminated(TThread*) {
  // The worker frees itself once this returns.
  Exec = nullptr;
  if (Close_this_app)
    view_->Close();
}

void TFormUpdater::SetStatusText(const std::u16string& text) { view_->SetCaption(TControlId::LabelBottom, text); }

void TFormUpdater::AppendLogLine(const std::u16string& text) { view_->AppendLogLine(text); }

void TFormUpdater::ShowMessageBox(const std::u16string& text) { view_->ShowMessageBox(text); }

void TFormUpdater::ShowFileProgress(const TFileProgress& progress) {
  if (progress.Phase == TFilePhase::Hidden) {
    view_->SetVisible(TControlId::ProgressFiles, false);
    return;
  }
  // The bar counts in int: byte counts beyond it are scaled down together. Nothing to
  // do at all is a full bar.
  int64_t total = std::max<int64_t>(progress.Total, 0);
  int64_t done = std::clamp<int64_t>(progress.Done, 0, total);
  if (total == 0)
    done = total = 1;
  while (total > INT32_MAX) {
    total >>= 1;
    done >>= 1;
  }
  view_->SetProgress(static_cast<int>(done), static_cast<int>(total));
  view_->SetVisible(TControlId::ProgressFiles, true);
}

void* TFormUpdater::OwnerHandle() const { return view_->Handle(TControlId::FormUpdater); }

bool TFormUpdater::SetProperty(std::u16string_view name, const TLayoutValue& value) {
  return layout_->Component(TControlId::FormUpdater).SetProperty(name, value);
}

TExec* TFormUpdater::NewExec() { return new TExec(*this); }
