// The lock as a named event in the Global namespace, which every session shares (an
// installation under Program Files belongs to all of them). Its existence is the lock:
// it is never signalled or owned, and it ends with the last handle to it.
#include "platform/install_lock.h"

#include <windows.h>

#include "platform/exception.h"
#include "platform/handle_win32.h"

struct TInstallLock::TImpl {
  explicit TImpl(THandle event) : Event(std::move(event)) {}
  THandle Event;
};

TInstallLock::TInstallLock(const std::u16string& install_folder) {
  std::u16string name = u"Global\\" + InstallLockName(install_folder);
  THandle event(CreateEventExW(nullptr, reinterpret_cast<const wchar_t*>(name.c_str()),
                               CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE));
  DWORD error = GetLastError();
  if (!event.valid()) {
    // An object we may not open: its holder runs elevated, or as another user.
    if (error == ERROR_ACCESS_DENIED)
      return;
    ThrowOsError(static_cast<int>(error), u"");
  }
  if (error == ERROR_ALREADY_EXISTS)
    return;
  impl_ = std::make_unique<TImpl>(std::move(event));
}

TInstallLock::~TInstallLock() = default;
