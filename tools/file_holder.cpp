// Holds a file as another program does: open without sharing, so that Windows refuses to
// erase or rename it; or loaded as a library, as a program that uses a driver does, so
// that Windows lets it be renamed but neither replaced nor erased.
//
//   file_holder.exe open|load <file> <ready-file> <stop-file>
//
// Creates <ready-file> once <file> is held; ends when <stop-file> appears or after a
// minute.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 5)
    return 2;
  const bool load = std::wcscmp(argv[1], L"load") == 0;
  HMODULE library = nullptr;
  HANDLE held = INVALID_HANDLE_VALUE;
  if (load)
    library = LoadLibraryW(argv[2]);
  else
    held = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  if (load ? !library : held == INVALID_HANDLE_VALUE)
    return 3;
  HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE)
    return 4;
  CloseHandle(ready);
  for (int waited = 0; waited < 60000; waited += 20) {
    if (GetFileAttributesW(argv[4]) != INVALID_FILE_ATTRIBUTES)
      break;
    Sleep(20);
  }
  if (load)
    FreeLibrary(library);
  else
    CloseHandle(held);
  LocalFree(argv);
  return 0;
}
