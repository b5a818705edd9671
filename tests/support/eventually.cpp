#include "support/eventually.h"

#include <chrono>
#include <thread>

// Checks the condition before any wait, so a condition that already holds returns true even with a
// zero timeout. After that it checks every 10 ms.
bool Eventually(const std::function<bool()>& condition, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
