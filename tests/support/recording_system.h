// The real system services, except where a test takes one over: pauses are recorded
// instead of waited, the tick clock can be the test's, and a debugger, the 64-bit
// answer, the main application's probes or a launch result can be injected.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

class TRecordingSystem : public TSystem {
public:
  bool IsDebuggerAttached() override {
    return Debugger ? *Debugger : RealSystem().IsDebuggerAttached();
  }
  bool IsWow64Process() override { return Wow64 ? *Wow64 : RealSystem().IsWow64Process(); }
  bool NamedMarkerExists(const std::u16string& name) override {
    return MainAppRunning ? *MainAppRunning : RealSystem().NamedMarkerExists(name);
  }
  bool ProcessRunning(const std::u16string& exe_name) override {
    return MainAppRunning ? *MainAppRunning : RealSystem().ProcessRunning(exe_name);
  }
  int ShellOpen(void* owner, const std::u16string& file, const std::u16string& folder) override {
    Launches.push_back(file);
    return LaunchResult ? *LaunchResult : RealSystem().ShellOpen(owner, file, folder);
  }
  void Pause(int ms) override {
    Pauses.push_back(ms);
    if (OnPause)
      OnPause(Pauses.size());
  }
  int64_t TickCountMs() override { return Clock ? Clock() : RealSystem().TickCountMs(); }

  std::optional<bool> Debugger;
  std::optional<bool> Wow64;
  std::optional<int> LaunchResult;
  std::optional<bool> MainAppRunning;        // the answer of the marker and process probes
  std::vector<int> Pauses;                   // every pause asked for, in ms
  std::vector<std::u16string> Launches;      // every file launched
  std::function<void(size_t)> OnPause;       // called with the number of pauses so far
  std::function<int64_t()> Clock;            // the tick clock; the real one when empty
};
