// A whole update run on real folders: an installation, a download folder with its
// manifest, the hive that names them, and a real worker whose UI thread the test plays.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "run/exec.h"
#include "support/headless_host.h"
#include "support/recording_system.h"
#include "support/temp_dir.h"
#include "support/test_hive.h"

// A .reg string value holding `text` between the double quotes the store expects.
std::string RegText(const std::string& name, const std::u16string& text);
// A .reg value holding an expected size.
std::string RegSize(const std::string& name, uintmax_t size);

// The texts of a run log's lines (without their date and time), in order.
std::vector<std::u16string> RunLogTexts(const std::string& content);

class TWholeRun {
public:
  TWholeRun();

  static std::u16string Sep();
  void Put(const std::u16string& path, const std::string& bytes);
  std::string Get(const std::u16string& path);
  bool Exists(const std::u16string& path);

  // The hive: the folders, and the sizes of every file now in the download folder.
  void WriteHive(bool with_exec_path = true, const std::string& extra = "");

  // A release of version 2: the main program, a library in a subfolder, a 64-bit
  // program, an ASCOM driver, and a file to retire. `runnable_main`: the main program is
  // the stand-in, which the run really starts; otherwise a text of its own per version.
  void MakeRelease(bool with_main_program = true, bool runnable_main = true);

  // One file that the release touches, at its installed name.
  struct TReleaseFile {
    std::u16string Installed;
    std::optional<std::string> Previous;  // before the run; nothing for a new file
    std::optional<std::string> Fresh;     // in the release; nothing for a retired file
    std::optional<std::string> Older;     // the backup before the run
    std::u16string Download;              // the new version's path; empty when retired
  };
  std::vector<TReleaseFile> ReleaseFiles;  // as MakeRelease made them
  // The folders that receive files.
  std::vector<std::u16string> InstalledFolders() const { return {install, kelvo64, ascom}; }

  // Runs one update and returns the bytes of its run log, which it removes.
  std::string RunUpdateLog();
  // Runs one update and returns the texts of its run log.
  std::vector<std::u16string> RunUpdate() { return RunLogTexts(RunUpdateLog()); }

  TTempDir dir;
  std::u16string install, download, kelvo64, ascom;
  TTestHive hive{"Windows Registry Editor Version 5.00\r\n"};
  THeadlessHost host;
  TRecordingSystem system;
  TScopedSystem scoped_system;
  std::atomic<TExec*> worker{nullptr};
};
