// The lock as a named event in the Global namespace, which every session shares (an
// installation under Program Files belongs to all of them). Its existence is the lock:
// it is never signalled or owned, and it ends with the last handle to it.
#include "platform/install_lock.h"

#include <windows.h>

#include "platform/exception.h"

struct TInstallLock::TImpl {
  explicit TImpl(HANDLE event) : Event(event) {}
  ~TImpl() { CloseHandle(Event); }
  HANDLE Event;
};

TInstallLock::TInstallLock(const std::u16string& install_folder) {
  std::u16string name = u"Global\\" + InstallLockName(install_folder);
  HANDLE event = CreateEventExW(nullptr, reinterpret_cast<const wchar_t*>(name.c_str()),
                                CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE);
  DWORD error = GetLastError();
  if (!event) {
    // An object we may not open: its holder runs elevated, or as another user.
    if (error == ERROR_ACCESS_DENIED)
      return;
    ThrowOsError(static_cast<int>(error), u"");
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(event);
    return;
  }
  impl_ = std::make_unique<TImpl>(event);
}

TInstallLock::~TInstallLock() = default;
