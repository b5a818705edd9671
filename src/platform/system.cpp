/*
 * System() returns the TSystem a TScopedSystem put in place, else the real one; scopes nest, each
 * destructor restoring the one before.
 */
#include "platform/system.h"

#include <chrono>

namespace {
TSystem* active = nullptr;
}

TSystem& System() { return active ? *active : RealSystem(); }

TScopedSystem::TScopedSystem(TSystem& replacement) : previous_(active) { active = &replacement; }

TScopedSystem::~TScopedSystem() { active = previous_; }

int64_t TSystem::TickCountMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
