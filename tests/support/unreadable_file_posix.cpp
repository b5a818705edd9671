/*
 * Makes a file unreadable by clearing all its mode bits and, when the thread's effective
 * capabilities include the two that let root bypass modes, dropping them from the effective set.
 * Destruction puts the capabilities back first, then the saved modes.
 */
#include "support/unreadable_file.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.h"

namespace {

// The capabilities by which root reads whatever the file modes say. Capabilities belong
// to a thread, and a new thread starts with those of the thread that starts it.
constexpr uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

uint32_t EffectiveCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 takes two data words covering 64 capabilities; both override bits lie in the first
  // word, so only that word is read.
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0)
    throw std::runtime_error("capget failed");
  return data[0].effective;
}

void SetEffectiveCapabilities(uint32_t effective) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  // The full sets are read first, so the permitted and inheritable sets go back to capset
  // unchanged.
  if (syscall(SYS_capget, &header, data) != 0)
    throw std::runtime_error("capget failed");
  data[0].effective = effective;
  if (syscall(SYS_capset, &header, data) != 0)
    throw std::runtime_error("capset failed");
}

}  // namespace

struct TUnreadableFile::TState {
  // Members are initialized in declaration order, so `effective` is captured after `kept` but
  // before the body drops anything.
  explicit TState(const std::u16string& path) : file(ToFsPath(path)), kept(std::filesystem::status(file).permissions()) {
    std::filesystem::permissions(file, std::filesystem::perms::none);
    if (effective & kOverrides)
      SetEffectiveCapabilities(effective & ~kOverrides);
  }
  ~TState() {
    if (effective & kOverrides)
      SetEffectiveCapabilities(effective);
    std::filesystem::permissions(file, kept);
  }

  std::filesystem::path file;
  std::filesystem::perms kept;
  uint32_t effective = EffectiveCapabilities();
};

TUnreadableFile::TUnreadableFile(const std::u16string& path) : state_(std::make_unique<TState>(path)) {}
TUnreadableFile::~TUnreadableFile() = default;
