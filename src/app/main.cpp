// Program start of the updater: the one window and its message loop. No command line
// and no environment variable is read.
#include "app/application.h"

#ifdef _WIN32
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunUpdaterProgram(); }
#else
int main() { return RunUpdaterProgram(); }
#endif
