// Whole update runs on real folders with the stand-in main application.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/path.h"
#include "run/exec.h"
#include "support/eventually.h"
#include "support/kelvo_standin.h"
#include "support/whole_run.h"

namespace fs = std::filesystem;

namespace {

// Gives each test the install and download folders, host, system, hive, MakeRelease and RunUpdate.
class RunSequence : public testing::Test, protected TWholeRun {};

// Removes every backslash, for example "C:\App\x.exe" becomes "C:Appx.exe"; a path without
// backslashes comes back unchanged.
std::u16string MarkerOf(const std::u16string& path) {
  std::u16string name;
  for (char16_t c : path)
    if (c != u'\\')
      name += c;
  return name;
}

// Ends a stand-in that the run restarted, so no test leaves a process behind.
void StopRestarted(const std::u16string& folder) {
  // The test waits for the started file before writing the stop file, so the stop request is not
  // written before the restarted program is up.
  ASSERT_TRUE(Eventually([&] { return fs::exists(ToFsPath(folder + u"kelvo_started.txt")); }));
  WriteBytes(ToFsPath(folder + u"kelvo_stop.txt"), "stop");
  // The program counts as stopped once its named marker, keyed by MarkerOf of its path, has
  // disappeared.
  EXPECT_TRUE(Eventually([&] { return !RealSystem().NamedMarkerExists(MarkerOf(folder + u"kelvo.exe")); }));
}

}  // namespace

TEST_F(RunSequence, AFullUpdateReplacesDeletesRestartsAndClosesTheWindow) {
  MakeRelease();
  std::vector<std::u16string> log = RunUpdate();

  // Files: new versions in place, previous ones kept as .old, the retired file gone.
  EXPECT_EQ(Get(install + u"kelvo.exe"), ReleaseFiles[0].Fresh);
  EXPECT_EQ(Get(install + u"kelvo.exe.old"), ReleaseFiles[0].Previous);
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll"), "chart v2");
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll.old"), "chart v1");
  EXPECT_EQ(Get(kelvo64 + u"kelvo.exe"), "kelvo64 v2") << "64@. is dropped from the installed name";
  EXPECT_EQ(Get(kelvo64 + u"kelvo.exe.old"), "kelvo64 v1");
  EXPECT_EQ(Get(ascom + u"focuser.dll"), "focuser v2");
  EXPECT_FALSE(Exists(install + u"plugins" + Sep() + u"old.dll"));

  // The restart: the stand-in in the install folder started and wrote its line.
  EXPECT_EQ(system.Launches, std::vector<std::u16string>{install + u"kelvo.exe"});
  StopRestarted(install);

  EXPECT_TRUE(host.Allowclose);
  EXPECT_TRUE(host.Close_this_app);
  EXPECT_EQ(host.Status(), MessageText(65136) + install + u"kelvo.exe" + MessageText(65137));
  EXPECT_TRUE(host.MessageBoxes.empty());
  // The exact pause sequence in milliseconds pins the run's waits, so adding or removing any wait
  // changes it.
  EXPECT_EQ(system.Pauses, (std::vector<int>{2000, 2000, 5000, 1000}));
  EXPECT_EQ(host.StatusTexts.front(), u"La mise à jour est en cours ...");

  const std::u16string main_exe = install + u"kelvo.exe";
  // The manifest spells the path with a backslash and the log keeps that spelling on every
  // platform, so this path is built with "\\" and not Sep().
  const std::u16string chart = u"plugins\\chart.dll";  // as the manifest writes it
  // The main program is checked twice, in two spellings and in that order, each with a "not
  // running" line followed by a "terminated" line.
  std::vector<std::u16string> expected_start = {
      u"Chemin de destination: [" + install + u"]",
      u"Chemin de source : [" + download + u"]",
      u"N'est pas/plus en cours d'execution : " + main_exe,
      u"Application \"" + main_exe + u"\" terminée",
      u"N'est pas/plus en cours d'execution : " + install + u"Kelvo.exe",
      u"Application \"" + install + u"Kelvo.exe\" terminée",
  };
  // These asserts guard the iterator arithmetic on the next line against a log that is too short.
  ASSERT_GE(log.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::u16string>(log.begin(), log.begin() + expected_start.size()), expected_start);
  // The copy count of 4 matches the four exchanged files, and the closing empty line comes from
  // the closing text's own CR LF.
  std::vector<std::u16string> expected_end = {
      u"Effacé : " + install + u"plugins\\old.dll",
      u"Effacement fichiers terminé",
      u"Redémarre -> \"" + main_exe + u"\"",
      u"l'application : " + main_exe + u" va demarrer",
      u"Fichiers copiés : 4",
      u"Terminé ....",
      u"",
  };
  ASSERT_GE(log.size(), expected_end.size());
  EXPECT_EQ(std::vector<std::u16string>(log.end() - expected_end.size(), log.end()), expected_end);
  // Every exchange is in the log, in manifest order, before the end of the exchanges.
  auto at = [&](const std::u16string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  auto copied = [&](const std::u16string& from, const std::u16string& to) {
    return at(u"Copie le fichier : " + from + u" en " + to);
  };
  auto main_copy = copied(download + u"kelvo.exe", main_exe);
  auto chart_copy = copied(download + chart, install + chart);
  auto kelvo64_copy = copied(download + u"kelvo64@.exe", kelvo64 + u"kelvo.exe");
  auto ascom_copy = copied(download + u"focuser.dll", ascom + u"focuser.dll");
  auto exchanges_done = at(u"Echanges fichiers terminé");
  EXPECT_LT(main_copy, chart_copy);
  EXPECT_LT(chart_copy, kelvo64_copy);
  EXPECT_LT(kelvo64_copy, ascom_copy);
  EXPECT_LT(ascom_copy, exchanges_done);
  EXPECT_LT(exchanges_done, static_cast<long>(log.size()));
}

TEST_F(RunSequence, WaitsWhileTheMainApplicationRunsThenGoesOn) {
  MakeRelease();
  TStandIn running(install);
  // The main application ends after the run has seen it twice.
  system.OnPause = [&](size_t pauses) {
    if (pauses == 2)
      running.Stop();
  };
  std::vector<std::u16string> log = RunUpdate();
  StopRestarted(install);

  const std::u16string main_exe = install + u"kelvo.exe";
  // Index 2 is the first line after the two folder lines.
  std::vector<std::u16string> waits(log.begin() + 2, log.begin() + 5);
  EXPECT_EQ(waits, (std::vector<std::u16string>{u"En cours d'execution : " + main_exe,
                                                 u"En cours d'execution : " + main_exe,
                                                 u"N'est pas/plus en cours d'execution : " + main_exe}));
  EXPECT_EQ(log[5], u"Application \"" + main_exe + u"\" terminée");
  // Each of the three checks is followed by a 2000 ms pause.
  EXPECT_EQ(std::vector<int>(system.Pauses.begin(), system.Pauses.begin() + 3),
            (std::vector<int>{2000, 2000, 2000}));
  EXPECT_TRUE(host.Close_this_app);
}

TEST_F(RunSequence, AMissingInstallFolderSettingFailsBeforeAnyWait) {
  MakeRelease();
  WriteHive(/*with_exec_path=*/false);
  std::vector<std::u16string> log = RunUpdate();

  const std::u16string message = u"Chemin non trouvé dans la base de registres (ExecPath) !";
  // The length matters for truncation: "Erreur : " (9 characters) plus 56 gives 65, which is over
  // the limit. The status is therefore cut to 57 characters plus "...", 60 in all.
  ASSERT_EQ(message.size(), 56u);
  // Only the closing lines are logged; even the folder lines never appear.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"Fichiers copiés : 0", u"Terminé ....", u""}));
  EXPECT_EQ(host.Status(), (u"Erreur : " + message).substr(0, 57) + u"...");
  EXPECT_EQ(host.Status().size(), 60u);
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{message});
  EXPECT_TRUE(host.Allowclose);
  // Closing is allowed, but the window is not closed on failure.
  EXPECT_FALSE(host.Close_this_app);
  EXPECT_TRUE(system.Pauses.empty());
  // The old file is still in place, so no exchange ran.
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll"), "chart v1");
}

#ifndef _WIN32
TEST_F(RunSequence, ADamagedSettingsFileIsNamedBeforeTheMissingSettingMessage) {
  MakeRelease();
  // A first line, then bytes that are no text at all: a disk or copy fault.
  std::string damaged = "Windows Registry Editor Version 5.00\r\n\xFF";
  for (int i = 0; i < 3000; ++i)
    damaged += static_cast<char>((i * 7919 + 13) % 256);
  hive.Load(damaged);
  const std::u16string hive_file = FromUtf8(std::getenv("XDG_CONFIG_HOME")) + u"/kelvo/registry.reg";
  std::vector<std::u16string> log = RunUpdate();

  const std::u16string message = u"Chemin non trouvé dans la base de registres (ExecPath) !";
  // The unreadable settings file is logged with its path and line before the run fails on the
  // missing setting.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"Base de registres illisible : " + hive_file + u" (ligne 2)",
                                              u"Fichiers copiés : 0", u"Terminé ....", u""}));
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{message});
  // The snapshot still holds the damaged bytes, so the run never rewrites the file.
  EXPECT_NE(hive.Snapshot().find("registry.reg file: " + damaged + "\n"), std::string::npos)
      << "the file is left as it was";
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll"), "chart v1");
}
#endif

TEST_F(RunSequence, AStopRequestedDuringAWaitEndsTheRun) {
  MakeRelease();
  TStandIn running(install);
  // A stop is requested at the third pause, while the run is still waiting on the running main
  // program.
  system.OnPause = [&](size_t pauses) {
    if (pauses == 3)
      worker.load()->Terminate();
  };
  std::vector<std::u16string> log = RunUpdate();

  EXPECT_EQ(host.Status(), u"Erreur : Stoppé !");
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{u"Stoppé !"});
  // Exactly three pauses show that the run made no further wait after the stop.
  EXPECT_EQ(system.Pauses.size(), 3u);
  EXPECT_EQ(std::vector<std::u16string>(log.end() - 3, log.end()),
            (std::vector<std::u16string>{u"Fichiers copiés : 0", u"Terminé ....", u""}));
  EXPECT_FALSE(host.Close_this_app);
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll"), "chart v1") << "no file was touched";
}

TEST_F(RunSequence, AReleaseWithoutTheMainProgramFailsOnTheInstallFolder) {
  MakeRelease(/*with_main_program=*/false);
  std::vector<std::u16string> log = RunUpdate();

  // With no main program listed, the exchanges still happen and only three files are copied.
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll"), "chart v2") << "the files were still exchanged";
  const std::u16string failure = u"N'existe pas : " + install;
  // The restart target falls back to the install folder itself, which fails with "N'existe pas"
  // before the closing lines.
  EXPECT_EQ(std::vector<std::u16string>(log.end() - 5, log.end()),
            (std::vector<std::u16string>{u"Redémarre -> \"" + install + u"\"", failure,
                                         u"Fichiers copiés : 3", u"Terminé ....", u""}));
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{failure});
  EXPECT_TRUE(host.Allowclose);
  EXPECT_FALSE(host.Close_this_app);
  EXPECT_TRUE(system.Launches.empty());
}

TEST_F(RunSequence, ALaunchRefusedWithAccessDeniedIsADownloadError) {
  MakeRelease();
  // The launch result 5 appears in the log with the system's text, while the message box reports
  // it as a download error.
  system.LaunchResult = 5;
  std::vector<std::u16string> log = RunUpdate();

  const std::u16string main_exe = install + u"kelvo.exe";
  EXPECT_EQ(std::vector<std::u16string>(log.end() - 4, log.end()),
            (std::vector<std::u16string>{
                u"Ne peut démarrer l'application : " + main_exe +
                    u" (5) >>The operating system denied access to the specified file.",
                u"Fichiers copiés : 4", u"Terminé ....", u""}));
  const std::u16string failure = u"Ne peut démarrer l'application (Erreur de téléchargement): " + main_exe;
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{failure});
  // The status is cut to 60 characters in the same way as the missing-setting case.
  EXPECT_EQ(host.Status(), (u"Erreur : " + failure).substr(0, 57) + u"...");
  EXPECT_TRUE(host.Allowclose);
  EXPECT_FALSE(host.Close_this_app);
}

TEST_F(RunSequence, ADryRunChangesNoInstalledFileAndStartsNothing) {
  MakeRelease();
  // Debugger set to true makes the run skip pauses, exchanges and the launch, but it still deletes
  // retired files, sets no status and leaves the window open.
  system.Debugger = true;
  std::vector<std::u16string> log = RunUpdate();

  EXPECT_TRUE(system.Pauses.empty());
  EXPECT_TRUE(system.Launches.empty());
  EXPECT_EQ(Get(install + u"plugins" + Sep() + u"chart.dll"), "chart v1");
  EXPECT_FALSE(Exists(install + u"plugins" + Sep() + u"chart.dll.old"));
  EXPECT_FALSE(Exists(install + u"plugins" + Sep() + u"old.dll")) << "deletion is real in a dry run";
  EXPECT_EQ(std::vector<std::u16string>(log.end() - 3, log.end()),
            (std::vector<std::u16string>{u"Fichiers copiés : 4", u"Terminé ....", u""}));
  EXPECT_TRUE(host.MessageBoxes.empty());
  EXPECT_EQ(host.Status(), u"");
  EXPECT_TRUE(host.Allowclose);
  EXPECT_FALSE(host.Close_this_app);
}

TEST_F(RunSequence, The64BitWarningShowsOnceWhenTheFolderIsUnknown) {
  struct Case {
    bool wow64;
    bool folder_recorded;
    size_t warnings;
  } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    MakeRelease();
    if (!c.folder_recorded)
      WriteHive(true, RegText("kelvo64_exepath", u""));
    system.Wow64 = c.wow64;
    // The fixture persists across loop cases, so the recorded message boxes are cleared before
    // each run.
    host.MessageBoxes.clear();
    RunUpdate();
    StopRestarted(install);
    size_t warnings = std::count(host.MessageBoxes.begin(), host.MessageBoxes.end(), MessageText(65131));
    EXPECT_EQ(warnings, c.warnings) << "wow64 " << c.wow64 << ", folder recorded " << c.folder_recorded;
    // Removing both marker files makes the next case's StopRestarted wait for a fresh start.
    fs::remove(ToFsPath(install + u"kelvo_stop.txt"));
    fs::remove(ToFsPath(install + u"kelvo_started.txt"));
  }
}

TEST_F(RunSequence, TheUpdaterNeverReplacesItselfYetItsEntryStillCountsForTheRestart) {
  // Set once for all cases; each case checks only which program the restart targeted.
  system.LaunchResult = 42;
  struct Case {
    const char* entries;
    std::u16string updater;         // where the updater lies, installed and downloaded
    std::u16string restart_target;  // relative to the install folder
  } cases[] = {
      {"kelvo.exe\r\nupdate.exe\r\n", u"update.exe", u"kelvo.exe"},
      {"UPDATE.EXE\r\nkelvo.exe\r\n", u"UPDATE.EXE", u"kelvo.exe"},
      {"tools\\Update.Exe\r\nkelvo.exe\r\n", u"tools" + Sep() + u"Update.Exe", u"kelvo.exe"},
      // The only entry that names the main program is the updater's: the restart target
      // shows that the choice of the program to restart saw it.
      {"Kelvo.exe\\uPdate.exe\r\n", u"Kelvo.exe" + Sep() + u"uPdate.exe", u"uPdate.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    for (const std::u16string& folder : {install, download}) {
      // Both folders are rebuilt for each case, so files from an earlier case cannot leak into the
      // next.
      fs::remove_all(ToFsPath(folder));
      fs::create_directories(ToFsPath(folder));
    }
    // Only the last case lists no main program entry of its own.
    const bool lists_main = c.restart_target == u"kelvo.exe";
    if (lists_main) {
      Put(install + u"kelvo.exe", "kelvo v1");
      Put(download + u"kelvo.exe", "kelvo v2");
    } else {
      Put(install + c.restart_target, "a program");
    }
    Put(install + c.updater, "updater v1");
    Put(download + c.updater, "updater v2");
    Put(download + u"current_release.txt", std::string("[LocalFiles]\r\n") + c.entries + "[end]\r\n");
    WriteHive();
    system.Launches.clear();
    std::vector<std::u16string> log = RunUpdate();

    // The updater's installed copy is left as version 1 with no .old, whatever the case or path of
    // its entry.
    EXPECT_EQ(Get(install + c.updater), "updater v1");
    EXPECT_FALSE(Exists(install + c.updater + u".old"));
    // Exactly one line of message 65132 appears, ending in 1 when the main program was listed and
    // 0 otherwise.
    EXPECT_EQ(std::count(log.begin(), log.end(), MessageText(65132) + (lists_main ? u"1" : u"0")), 1);
    for (const std::u16string& line : log) {
      // No line starting with message 65123 or 65161 may name the updater.
      if (line.starts_with(MessageText(65123)) || line.starts_with(MessageText(65161))) {
        EXPECT_EQ(line.find(c.updater), std::u16string::npos) << ToUtf8(line);
      }
    }
    // In the last case the restart target is the entry's file name, "uPdate.exe", in the install
    // folder, although that entry belongs to the updater.
    EXPECT_EQ(system.Launches, std::vector<std::u16string>{install + c.restart_target});
  }
}
