// The body of the worker: one whole update run, from the folder settings to the restart
// of the main application, with its single failure report.
#include <optional>

#include "lang/messages.h"
#include "platform/ascii_case.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/install_lock.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"
#include "run/exec.h"
#include "run/probes.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"

namespace {

// The status line holds at most this many UTF-16 units of a failure.
constexpr size_t kStatusFailureLength = 60;

// Where the 64-bit edition installs itself when its folder was never recorded.
constexpr char16_t kDefaultKelvo64Exe[] = u"C:\\Program Files\\Kelvo_v11\\kelvo.exe";

bool IsUpdaterItself(const std::u16string& path) {
  return SameTextIgnoringAsciiCase(ExtractFileName(path), u"UPDATE.EXE");
}

std::u16string StatusFailureText(const std::u16string& message) {
  std::u16string text = MessageText(65139) + message;
  if (text.size() > kStatusFailureLength)
    text = text.substr(0, kStatusFailureLength - 3) + u"...";
  return text;
}

}  // namespace

void TExec::Execute() {
  // The log name comes first so that even a store that cannot be created is reported
  // in a run log of this run.
  FilenameLOG = u"update_" + MakeRunStamp() + u".log";
  FileCopied = 0;
  std::optional<TDatabaseRegistry> store;
  // Held until the body ends: another updater started over the same installation fails
  // at once instead of exchanging the same files.
  std::optional<TInstallLock> lock;
  std::optional<std::u16string> failure;
  try {
    store.emplace();
    ReadFolders(*store);
    if (!lock.emplace(Exe_Path).Taken())
      throw Exception(MessageText(65189) + Exe_Path);

    ChBottom(MessageText(65154));
    ChBottom(MessageText(65157));
    WaitForMainApp(u"kelvo.exe");
    WaitForMainApp(u"Kelvo.exe");
    if (!IsDebugged())
      System().Pause(5000);
    WarnWhenKelvo64Unknown(*store);
    ChBottom(u"");
    std::u16string restart_target = ReplaceAndDeleteFiles();
    Log(FormatText(MessageText(65149), {restart_target}));
    Restart(restart_target);
  } catch (const Exception& e) {
    failure = e.Message();
  } catch (const std::exception& e) {
    failure = FromUtf8(e.what());
  }
  store.reset();

  FormUpdater.Allowclose = true;
  Log(MessageText(65132) + IntToText(FileCopied));
  Log(MessageText(65143) + u"\r\n");
  if (failure) {
    ChBottom(StatusFailureText(*failure));
    Shwmess(*failure);
  }
}

void TExec::ReadFolders(TDatabaseRegistry& store) {
  if (!ReadSetting(store, kExecPath, Exe_Path))
    throw Exception(FormatText(MessageText(65183), {std::u16string(kExecPath.Name)}));
  Log(MessageText(65152) + Exe_Path + u"]");
  if (!ReadSetting(store, kFilesPath, User_Path))
    throw Exception(FormatText(MessageText(65183), {std::u16string(kFilesPath.Name)}));
  Log(MessageText(65153) + User_Path + u"]");
}

void TExec::WaitForMainApp(const std::u16string& exe_name) {
  std::u16string path = Exe_Path + exe_name;
  bool running = false;
  do {
    running = IsMainAppRunning(path);
    Log(MessageText(running ? 65158 : 65159) + path);
    if (!IsDebugged())
      System().Pause(2000);
  } while (running && !Terminated());
  if (Terminated())
    throw Exception(MessageText(65160));
  Log(FormatText(MessageText(65146), {path}));
}

void TExec::WarnWhenKelvo64Unknown(TDatabaseRegistry& store) {
  std::u16string kelvo64_folder;
  ReadSetting(store, kKelvo64ExePath, kelvo64_folder);
  if (IsWow64() && kelvo64_folder.empty() && !FileSystem().FileExists(kDefaultKelvo64Exe))
    Shwmess(MessageText(65131));
}

std::u16string TExec::ReplaceAndDeleteFiles() {
  TfilesLists lists;
  LoadLocalFilesToReplace(User_Path, u"[LocalFiles]", u"[end]", lists, true);
  LoadLocalFilesToReplace(User_Path, u"[ExtraLocalFiles]", u"[end]", lists, true);
  const size_t count = lists.FileListOrg.size();
  for (size_t i = 0; i < count; ++i) {
    // The updater cannot replace its own running program.
    if (!IsUpdaterItself(lists.FileListOrg[i]))
      ExchangeFile(lists.FileListOrg[i], lists.FileListDest[i]);
  }
  Log(MessageText(65147));
  std::u16string restart_target = Exe_Path + GiveExec(lists.FileListOrg);

  lists.Clear();
  LoadLocalFilesToReplace(Exe_Path, u"[DeleteLocalFiles]", u"[end]", lists, false);
  if (lists.FileListDest.empty())
    Log(MessageText(65128));
  else
    for (const std::u16string& file : lists.FileListDest)
      DeleteFile(file);
  Log(MessageText(65148));
  return restart_target;
}

void TExec::Restart(const std::u16string& target) {
  if (FileSystem().FileExists(target) && !IsDebugged()) {
    int result = System().ShellOpen(FormUpdater.OwnerHandle(), target, ExtractFilePath(target));
    if (result <= 32) {
      Log(MessageText(65163) + target + u" (" + IntToText(result) + u") >>" + LaunchErrorText(result));
      throw Exception(MessageText(result == 5 ? 65164 : 65165) + target);
    }
    Log(MessageText(65166) + target + MessageText(65167));
    ChBottom(MessageText(65136) + target + MessageText(65137));
    System().Pause(1000);
    FormUpdater.Allowclose = true;
    FormUpdater.Close_this_app = true;
  } else if (!target.empty()) {
    FormUpdater.Allowclose = true;
    if (!IsDebugged()) {
      Log(MessageText(65138) + target);
      throw Exception(MessageText(65138) + target);
    }
  }
}
