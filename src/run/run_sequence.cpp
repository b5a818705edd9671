// The body of the worker: one whole update run, from the folder settings to the restart
// of the main application, with its single failure report.
#include <optional>

#include "base/exception.h"
#include "base/text.h"
#include "lang/messages.h"
#include "platform/file_system.h"
#include "platform/hive.h"
#include "platform/install_lock.h"
#include "platform/path.h"
#include "platform/system.h"
#include "run/exec.h"
#include "run/probes.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"

namespace {

// The status line holds at most this many UTF-16 units of a failure.
constexpr size_t kStatusFailureLength = 60;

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
    std::optional<std::u16string> not_installed;
    std::u16string restart_target = ReplaceAndDeleteFiles(not_installed);
    Log(FormatText(MessageText(65149), {restart_target}));
    if (!not_installed) {
      Restart(restart_target, /*close_after=*/true);
    } else {
      // The previous version is started again, and the window stays to say why.
      try {
        Restart(restart_target, /*close_after=*/false);
      } catch (const std::exception&) {
        *not_installed += u"\r\n" + CurrentFailureMessage();
      }
      throw Exception(*not_installed);
    }
  } catch (const std::exception&) {
    failure = CurrentFailureMessage();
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
  if (!ReadFolderSetting(store, kExecPath, Exe_Path)) {
    // A damaged settings file reads as empty: say which file and where, so that support
    // looks at the file rather than for a missing setting.
    if (std::optional<THiveDamage> damage = THive().Damage())
      Log(FormatText(MessageText(65188), {damage->File, static_cast<long long>(damage->Line)}));
    throw Exception(FormatText(MessageText(65183), {std::u16string(kExecPath.Name)}));
  }
  Log(MessageText(65152) + Exe_Path + u"]");
  if (!ReadFolderSetting(store, kFilesPath, User_Path))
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
  ReadFolderSetting(store, kKelvo64ExePath, kelvo64_folder);
  if (IsWow64() && kelvo64_folder.empty() && !FileSystem().FileExists(kDefaultKelvo64Exe))
    Shwmess(MessageText(65131));
}

std::u16string TExec::ReplaceAndDeleteFiles(std::optional<std::u16string>& not_installed) {
  TfilesLists lists;
  LoadLocalFilesToReplace(User_Path, u"[LocalFiles]", u"[end]", lists, true);
  LoadLocalFilesToReplace(User_Path, u"[ExtraLocalFiles]", u"[end]", lists, true);
  // Decided once, so that a debugger attached in the middle cannot leave half a release.
  not_installed = InstallFiles(lists, IsDebugged());
  Log(MessageText(65147));
  std::u16string restart_target = Exe_Path + GiveExec(lists.FileListOrg);
  if (not_installed)
    return restart_target;  // the previous version may need the files it would retire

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

void TExec::Restart(const std::u16string& target, bool close_after) {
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
    FormUpdater.Close_this_app = close_after;
  } else if (!target.empty()) {
    FormUpdater.Allowclose = true;
    if (!IsDebugged()) {
      Log(MessageText(65138) + target);
      throw Exception(MessageText(65138) + target);
    }
  }
}
