// TExec: the worker thread of one run, its fields and its reporting channels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "run/files_lists.h"
#include "run/updater_window.h"

class TExec : public TThread {
public:
  // Created suspended; frees itself once its body and completion handler have ended.
  explicit TExec(TUpdaterWindow& _FormUpdater);

  // The reporting channels (write-only properties). Worker thread.
  void ChBottom(const std::u16string& text);  // the status line
  void Log(const std::u16string& text);       // the details log, then the run log
  void Shwmess(const std::u16string& text);   // the message box; waits until it is closed
  // The progress bar of the file phases; callers keep to TFileProgressReporter's pace.
  void ShowProgress(const TFileProgress& progress);

  // Steps of the run, each in its own unit.
  void LoadLocalFilesToReplace(const std::u16string& Path, const std::u16string& SectionStart,
                               const std::u16string& SectionEnd, TfilesLists& Lists,
                               bool CheckSize);
  void ExchangeFile(const std::u16string& FileNameOrg, const std::u16string& FileNameDest);
  // Installs the accepted files of the install sections whole or not at all, and not at
  // all when a program among them is not from the installation's publisher; returns the
  // failure report's text when the previous versions were kept.
  std::optional<std::u16string> InstallFiles(const TfilesLists& Lists, bool DryRun);
  void DeleteFile(const std::u16string& FileName);
  std::u16string GiveExec(const std::vector<std::u16string>& Sources);

  TUpdaterWindow& FormUpdater;
  std::u16string Messa;
  TfilesLists FileLists;  // unused: a run works on lists of its own
  std::u16string Exe_Path;
  std::u16string User_Path;
  std::u16string FilenameLOG;
  int32_t FileCopied = 0;

protected:
  void Execute() override;

  // The UI-thread halves of the channels; they read Messa.
  void DisplayLabelBottom();
  void AddLog();
  void Showmessa();

  // The run log half of Log: one dated line appended; every failure is dropped.
  void WriteLogFile(const std::u16string& S);

private:
  // The stages of Execute.
  void ReadFolders(class TDatabaseRegistry& store);
  void WaitForMainApp(const std::u16string& exe_name);
  void WarnWhenKelvo64Unknown(TDatabaseRegistry& store);
  // Returns the restart target; `not_installed` receives the failure report's text when
  // the release could not be installed.
  std::u16string ReplaceAndDeleteFiles(std::optional<std::u16string>& not_installed);
  void Restart(const std::u16string& target, bool close_after);
};

// "2023-03-05-09h07m03s" for the local clock now.
std::u16string MakeRunStamp();
std::u16string MakeRunStamp(const struct TDateTime& when);

// Decimal text with leading zeros up to the digits a width selector (100 .. 100000) names.
std::u16string PadNumber(int64_t value, int64_t width_selector);

// Appends the platform's separator unless the path already ends with one.
void IncludeBackslash(std::u16string& path);
