// One whole update run in a process of its own, for the suites that start several runs
// over one installation: the real run over the current user's settings, in a headless
// window that answers its own message boxes. Pauses last 20 ms and the restart is
// answered as started without starting anything.
//
//   headless_update [--linger]
//
// When the run has ended it writes what the window showed to "headless_update.txt"
// beside itself (UTF-8): "status: " and the last status line, then "message: " and the
// text of each message box. With --linger it then stays for a minute, as a window that
// still shows its outcome, unless it is killed.
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "platform/path.h"
#include "run/exec.h"
#include "support/headless_host.h"
#include "support/recording_system.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  bool linger = argc > 1 && std::strcmp(argv[1], "--linger") == 0;
  THeadlessHost host;
  TRecordingSystem system;
  system.LaunchResult = 42;
  system.OnPause = [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  TScopedSystem scoped_system(system);

  std::atomic<bool> ended{false};
  auto* exec = new TExec(host);
  exec->OnTerminate = [&](TThread*) { ended = true; };
  exec->Start();
  if (!host.PumpUntil([&] { return ended.load(); }, 300000))
    return 1;

  std::string outcome = "status: " + ToUtf8(host.Status()) + "\n";
  for (const std::u16string& text : host.MessageBoxes)
    outcome += "message: " + ToUtf8(text) + "\n";
  // Whole or absent for a reader that polls for it.
  std::u16string folder = ExtractFilePath(ProgramPath());
  WriteBytes(ToFsPath(folder + u"headless_update.tmp"), outcome);
  std::filesystem::rename(ToFsPath(folder + u"headless_update.tmp"), ToFsPath(folder + u"headless_update.txt"));

  if (linger)
    std::this_thread::sleep_for(std::chrono::minutes(1));
  return 0;
}
