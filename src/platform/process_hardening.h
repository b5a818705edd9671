// Hardening of the running process that must happen before anything else loads.
#pragma once

// Limits where the system looks for DLLs to the system folder: the updater runs beside
// downloaded files, and a DLL among them must never be loaded in place of a system one.
// Does nothing where the system lacks the call (before Windows 8 without its update) and
// on POSIX, whose loader never searches the program's folder.
void RestrictDllSearchToSystemFolder();
