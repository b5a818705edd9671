// Runs the stand-in main application (kelvo.exe, built beside the test program) from a
// folder of the test's own, so that tests never stop each other's stand-ins.
#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

// Where the build put the stand-in: beside the test program.
std::u16string StandInProgram();

class TStandIn {
public:
  // Copies the stand-in into `folder` (ending with a separator) as `name` and starts it
  // there; returns once it runs and, unless told otherwise, holds its marker.
  TStandIn(const std::u16string& folder, const std::u16string& name = u"kelvo.exe",
           bool hold_marker = true);
  // Asks it to end and collects it.
  ~TStandIn();

  // Asks it to end (the stop file beside it) and waits until it has; true when it has.
  bool Stop();

  const std::u16string Path;  // its full path, as it was started

private:
  std::unique_ptr<TChildProcess> process_;
};
