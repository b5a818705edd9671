/*
 * On POSIX the hardening call does nothing.
 */
#include "platform/process_hardening.h"

void RestrictDllSearchToSystemFolder() {}
