// A program started by a test, ended and collected when the object goes.
#pragma once

#include <string>
#include <vector>

class TChildProcess {
public:
  // Starts `program` with `arguments` in the current folder. Throws EOsError.
  TChildProcess(const std::u16string& program, const std::vector<std::u16string>& arguments);
  // Kills the program when it still runs, then collects it.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Waits up to `timeout_ms` for the program to end: its exit code, or -1 while it runs.
  int Wait(int timeout_ms);
  void Kill();

private:
  void* handle_ = nullptr;  // Win32: the process handle
  int pid_ = -1;            // POSIX: the child's id
  int exit_code_ = -1;
  bool ended_ = false;
};
