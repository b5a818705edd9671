// The marker as a Unix socket bound to a name in the abstract namespace: the kernel
// unbinds it when its last holder closes it or dies, and it never touches the disk.
#include "platform/named_marker.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "platform/exception.h"
#include "platform/fd_posix.h"

namespace {

// The name as bound: the UTF-8 name when it fits the address, else its start and a
// digest of the whole, so that long install paths still get a marker of their own.
std::string AbstractName(const std::u16string& name) {
  constexpr size_t capacity = sizeof(sockaddr_un::sun_path) - 1;  // after the leading NUL
  std::string bytes = ToUtf8(name);
  if (bytes.size() <= capacity)
    return bytes;
  uint64_t digest = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) {
    digest ^= c;
    digest *= 1099511628211ull;
  }
  static const char hex[] = "0123456789abcdef";
  std::string tail = "#";
  for (int shift = 60; shift >= 0; shift -= 4)
    tail += hex[(digest >> shift) & 0xF];
  return bytes.substr(0, capacity - tail.size()) + tail;
}

}  // namespace

TNamedMarker::TNamedMarker(const std::u16string& name) {
  TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0)
    ThrowLastOsError(u"");
  std::string key = AbstractName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, key.data(), key.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
  int code = bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
  if (code != 0 && code != EADDRINUSE)
    ThrowOsError(code, u"");
  already_existed_ = code == EADDRINUSE;
  // The portable header holds the descriptor as a plain int; the destructor takes it back.
  fd_ = fd.release();
}

TNamedMarker::~TNamedMarker() { TFd held(fd_); }
