// Waiting awake for another thread's next step, where it comes within microseconds:
// cheaper than being woken, which costs a system call on each side and, on a virtual
// machine, the rousing of an idle processor.
#pragma once

#include <chrono>
#include <thread>

#include "platform/processors.h"

// Waiting awake helps only where the awaited thread can run meanwhile on another
// processor; with one, it would only keep that thread from running.
inline bool WaitingAwakeHelps() {
  static const bool helps = ProcessorsAvailable() > 1;
  return helps;
}

// Returns true once `ready()` holds, false if `until` comes first (at once where waiting
// awake does not help). Spins briefly on the processor, then yields it at every look.
template <typename Ready>
bool WaitAwake(Ready ready, std::chrono::steady_clock::time_point until) {
  if (!WaitingAwakeHelps())
    return ready();
  for (int look = 0; look < 64; ++look) {
    if (ready())
      return true;
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
  }
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until)
      return false;
    std::this_thread::yield();
  }
  return true;
}
