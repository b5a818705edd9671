// Probes of the main application and of the system.
#pragma once

#include <string>

// True while the main application whose executable is `exe_path` runs: its named
// marker exists, or a process of its file name runs.
bool IsMainAppRunning(const std::u16string& exe_path);
bool IsProcessRunning(const std::u16string& exe_name);
// The updater runs as a 32-bit process on 64-bit Windows. May fail.
bool IsWow64();
// A debugger is attached: the dry run. Asked anew at each place where it matters.
bool IsDebugged();
// The text that explains a launch result code.
std::u16string LaunchErrorText(int code);
