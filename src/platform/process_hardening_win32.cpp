#include "platform/process_hardening.h"

#include <windows.h>

namespace {
// Kept here: older mingw-w64 headers lack it.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;
}  // namespace

void RestrictDllSearchToSystemFolder() {
  // Looked up by name: Windows 7 has the call only with update KB2533623.
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  FARPROC found = kernel32 ? GetProcAddress(kernel32, "SetDefaultDllDirectories") : nullptr;
  if (found)
    reinterpret_cast<TSetDefaultDllDirectories>(reinterpret_cast<void*>(found))(kLoadLibrarySearchSystem32);
  // The current folder leaves the search also where the call above is missing.
  SetDllDirectoryW(L"");
}
