// The seam to the OS's process, launch and pause services. The core asks the active
// TSystem, so tests can stand in for a debugger, a failing launch or a long pause.
#pragma once

#include <cstdint>
#include <string>

class TSystem {
public:
  virtual ~TSystem() = default;

  // A debugger is attached to this process (IsDebuggerPresent; POSIX: a tracer).
  virtual bool IsDebuggerAttached() = 0;
  // This process is a 32-bit process on a 64-bit system. Throws EOsError.
  virtual bool IsWow64Process() = 0;
  // A named marker of that exact name exists (Win32: a named file mapping). The probe
  // leaves nothing behind. Throws EOsError with the system's code and text.
  virtual bool NamedMarkerExists(const std::u16string& name) = 0;
  // A process whose executable file name equals `exe_name`, without regard to letter case.
  virtual bool ProcessRunning(const std::u16string& exe_name) = 0;
  // Starts or opens `file` with `folder` as its working folder, without waiting for it
  // (ShellExecuteW, SW_SHOW). Returns a value above 32 on success, else a launch code.
  virtual int ShellOpen(void* owner, const std::u16string& file, const std::u16string& folder) = 0;
  // Waits `ms` milliseconds.
  virtual void Pause(int ms) = 0;
  // Milliseconds on a clock that never goes back, from an unspecified start.
  virtual int64_t TickCountMs();
};

TSystem& RealSystem();
TSystem& System();

// Puts a system in place for the lifetime of the object (tests only).
class TScopedSystem {
public:
  explicit TScopedSystem(TSystem& replacement);
  ~TScopedSystem();
  TScopedSystem(const TScopedSystem&) = delete;
  TScopedSystem& operator=(const TScopedSystem&) = delete;

private:
  TSystem* previous_;
};
