#include "platform/system.h"

namespace {
TSystem* active = nullptr;
}

TSystem& System() { return active ? *active : RealSystem(); }

TScopedSystem::TScopedSystem(TSystem& replacement) : previous_(active) { active = &replacement; }

TScopedSystem::~TScopedSystem() { active = previous_; }
