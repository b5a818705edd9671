// How many descriptors (POSIX) or kernel handles (Win32) this process holds open.
#pragma once

int OpenHandleCount();
