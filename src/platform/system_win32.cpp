// The Win32 process, launch and pause services.
#include "platform/system.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <climits>

#include "base/process_name.h"
#include "platform/exception.h"
#include "platform/handle_win32.h"
#include "platform/named_marker.h"
#include "platform/path.h"

namespace {

const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The process list record as the 32-bit program reads it.
static_assert(sizeof(void*) != 4 || sizeof(PROCESSENTRY32W) == 556);

class TWin32System : public TSystem {
public:
  bool IsDebuggerAttached() override { return IsDebuggerPresent() != FALSE; }

  bool IsWow64Process() override {
    // Looked up by name: systems before it was added do not export it.
    using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
    if (!found)
      return false;
    auto is_wow64 = reinterpret_cast<TIsWow64Process>(reinterpret_cast<void*>(found));
    BOOL flag = FALSE;
    if (!is_wow64(GetCurrentProcess(), &flag))
      throw EOsError(static_cast<int>(GetLastError()), u"Invalid handle");
    return flag != FALSE;
  }

  bool NamedMarkerExists(const std::u16string& name) override {
    return TNamedMarker(name).AlreadyExisted();
  }

  bool ProcessRunning(const std::u16string& exe_name) override {
    THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
      return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
      if (ProcessNameMatches(reinterpret_cast<const char16_t*>(entry.szExeFile), exe_name, FileNameSeparators()))
        found = true;
    }
    return found;
  }

  int ShellOpen(void* owner, const std::u16string& file, const std::u16string& folder) override {
    HINSTANCE result =
        ShellExecuteW(static_cast<HWND>(owner), nullptr, W(file), L"", W(folder), SW_SHOW);
    // Success is any value above 32; a wide one must not wrap into a failure code.
    INT_PTR code = reinterpret_cast<INT_PTR>(result);
    return code > 32 ? (code > INT_MAX ? INT_MAX : static_cast<int>(code)) : static_cast<int>(code);
  }

  void Pause(int ms) override {
    if (ms > 0)
      Sleep(static_cast<DWORD>(ms));
  }
};

}  // namespace

TSystem& RealSystem() {
  static TWin32System instance;
  return instance;
}
