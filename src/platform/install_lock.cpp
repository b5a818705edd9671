/*
 * Builds the lock's name from a fixed prefix and the 64-bit FNV-1a digest of the upper-cased
 * folder, written as sixteen hex digits.
 */
#include "platform/install_lock.h"

#include "base/fnv1a.h"
#include "platform/upper_case.h"

std::u16string InstallLockName(const std::u16string& install_folder) {
  uint64_t digest = Fnv1a64(LocaleUpperCase(install_folder));
  std::u16string name = u"KelvoUpdate-";
  for (int shift = 60; shift >= 0; shift -= 4)
    name += u"0123456789ABCDEF"[(digest >> shift) & 0xF];
  return name;
}
