// The application on Windows: common controls and the main window's message loop.
#include <windows.h>
#include <commctrl.h>

#include "app/application.h"
#include "app/form_updater.h"

namespace {

// Tab and arrow keys move between the window's controls as in a dialog.
void Dispatch(MSG& message) {
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && IsDialogMessageW(root, &message))
    return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
}

void TApplication::Run(TFormUpdater& main_form) {
  main_form.View().Show();
  MSG message;
  // The window may be closed once the run allows it, before the run's last lines: the
  // worker still hands them over, and the run log must get them.
  while (main_form.View().Showing() || main_form.RunActive()) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0)
      break;
    Dispatch(message);
  }
}

void TApplication::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT)
      continue;
    Dispatch(message);
  }
}

void TApplication::ShowException(const std::u16string& message) {
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(message.c_str()),
              reinterpret_cast<const wchar_t*>(Title.c_str()), MB_OK | MB_ICONSTOP);
}
