// The lock as a marker of its own (an abstract Unix socket): the kernel frees the name
// when the holder closes it or dies, so a killed run never blocks the next one.
#include "platform/install_lock.h"

#include "platform/named_marker.h"

struct TInstallLock::TImpl {
  explicit TImpl(const std::u16string& name) : Marker(name) {}
  TNamedMarker Marker;
};

TInstallLock::TInstallLock(const std::u16string& install_folder) {
  auto impl = std::make_unique<TImpl>(InstallLockName(install_folder));
  if (!impl->Marker.AlreadyExisted())
    impl_ = std::move(impl);
}

TInstallLock::~TInstallLock() = default;
