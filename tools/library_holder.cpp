// Keeps a library loaded, as a program that uses a driver does: Windows then lets the
// file be renamed, but neither replaced nor erased.
//
//   library_holder.exe <library> <ready-file> <stop-file>
//
// Creates <ready-file> once <library> is loaded; ends when <stop-file> appears or after
// a minute.
#include <windows.h>
#include <shellapi.h>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 4)
    return 2;
  HMODULE library = LoadLibraryW(argv[1]);
  if (!library)
    return 3;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE)
    return 4;
  CloseHandle(ready);
  for (int waited = 0; waited < 60000; waited += 20) {
    if (GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES)
      break;
    Sleep(20);
  }
  FreeLibrary(library);
  LocalFree(argv);
  return 0;
}
