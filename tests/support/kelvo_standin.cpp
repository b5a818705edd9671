#include "support/kelvo_standin.h"

#include <filesystem>
#include <stdexcept>

#include "base/text.h"
#include "platform/path.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

std::u16string StandInProgram() { return ExtractFilePath(ProgramPath()) + u"kelvo.exe"; }

TStandIn::TStandIn(const std::u16string& folder, const std::u16string& name, bool hold_marker)
    : Path(folder + name) {
  fs::copy_file(ToFsPath(StandInProgram()), ToFsPath(Path), fs::copy_options::overwrite_existing);
  fs::path started = ToFsPath(folder + u"kelvo_started.txt");
  // Old marker files are removed first, so a started file left from an earlier run cannot end the
  // wait early and a stop file cannot end the new process at once.
  fs::remove(started);
  fs::remove(ToFsPath(folder + u"kelvo_stop.txt"));
  std::vector<std::u16string> arguments{u"120"};
  if (!hold_marker)
    arguments.push_back(u"--no-marker");
  process_ = std::make_unique<TChildProcess>(Path, arguments);
  // The wait also ends if the process exits; checking for the file again turns that early exit
  // into the exception.
  if (!Eventually([&] { return fs::exists(started) || process_->Wait(0) >= 0; }) || !fs::exists(started))
    throw std::runtime_error("the stand-in did not start: " + ToUtf8(Path));
}

TStandIn::~TStandIn() { Stop(); }

bool TStandIn::Stop() {
  WriteBytes(ToFsPath(ExtractFilePath(Path) + u"kelvo_stop.txt"), "");
  // True only when the process ends with exit code 0 within 60 seconds.
  return process_->Wait(60000) == 0;
}
