// One update run at a time over an installation, across processes and sessions: a named
// kernel object that the system releases when its holder ends or dies.
#pragma once

#include <memory>
#include <string>

// The lock's name for an install folder: a digest of the folder in upper case (object
// names cannot hold "\" and are short). Other spellings of one folder, 8.3 names or a
// substituted drive, name other locks.
std::u16string InstallLockName(const std::u16string& install_folder);

class TInstallLock {
public:
  // Takes the lock of the install folder unless another holder has it (or may have it:
  // an object this process may not open). Throws EOsError when the system cannot tell.
  explicit TInstallLock(const std::u16string& install_folder);
  ~TInstallLock();
  TInstallLock(const TInstallLock&) = delete;
  TInstallLock& operator=(const TInstallLock&) = delete;

  // This object holds the lock. When it does not, it keeps nothing open, so it never
  // holds the object alive for its holder.
  bool Taken() const { return impl_ != nullptr; }

private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
