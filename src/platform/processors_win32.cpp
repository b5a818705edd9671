/*
 * Counts the set bits of this process's affinity mask, giving 1 when the mask cannot be read or is
 * empty.
 */
#include <windows.h>

#include <bitset>

#include "platform/processors.h"

int ProcessorsAvailable() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    return 1;
  int count = static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
  return count > 0 ? count : 1;
}
