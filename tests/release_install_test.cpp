// A release installed whole or not at all, over whole runs on real folders: a file that
// another program holds for the whole run, a full disk while staging, files already new
// with what a killed run left beside them, and a destination listed twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "support/held_file.h"
#include "support/hooked_file_system.h"
#include "support/whole_run.h"

namespace fs = std::filesystem;

namespace {

std::u16string M(TMessageNumber number) { return MessageText(number); }

// A release ready to install with an older backup beside the library; the main
// application has ended, and its restart is answered without starting anything.
class ReleaseInstall : public testing::Test, protected TWholeRun {
protected:
  ReleaseInstall() {
    MakeRelease(/*with_main_program=*/true, /*runnable_main=*/false);
    ReleaseFiles[1].Older = "chart v0";
    Put(ReleaseFiles[1].Installed + u".old", "chart v0");
    system.MainAppRunning = false;
    system.LaunchResult = 42;
  }

  std::optional<std::string> Content(const std::u16string& path) {
    if (!fs::is_regular_file(ToFsPath(path)))
      return std::nullopt;
    return Get(path);
  }

  void ExpectEveryFileAtItsPreviousVersion() {
    for (const TReleaseFile& file : ReleaseFiles)
      EXPECT_EQ(Content(file.Installed), file.Previous) << ToUtf8(file.Installed);
  }

  // Every name in the installed folders that the updater gives a file waiting there.
  std::set<std::string> TemporaryFiles() {
    std::set<std::string> names;
    for (const std::u16string& folder : InstalledFolders())
      for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(folder))) {
        std::string name = entry.path().filename().string();
        if (name.find(".~") != std::string::npos && name.ends_with(".tmp"))
          names.insert(name);
      }
    return names;
  }

  // Paths compared as the file system sees them: the manifest writes "\" in a path
  // that the test builds with the platform's separator.
  static bool Holds(const std::vector<std::u16string>& log, const std::u16string& line) {
    return std::any_of(log.begin(), log.end(), [&](const std::u16string& l) { return NativePath(l) == NativePath(line); });
  }

  // The release's own failure report: the previous main program started again, the
  // window left open on the report, the retired file kept.
  void ExpectReportedNotInstalled(const std::u16string& at_fault, const std::vector<std::u16string>& log) {
    ASSERT_EQ(host.MessageBoxes.size(), 1u);
    EXPECT_EQ(NativePath(host.MessageBoxes[0]), NativePath(M(65186) + at_fault));
    EXPECT_TRUE(host.Status().starts_with(M(65139))) << ToUtf8(host.Status());
    EXPECT_EQ(system.Launches, std::vector<std::u16string>{install + u"kelvo.exe"});
    EXPECT_TRUE(host.Allowclose);
    EXPECT_FALSE(host.Close_this_app);
    EXPECT_TRUE(Holds(log, M(65147)));
    EXPECT_FALSE(Holds(log, M(65148))) << "the retired files were handled";
    EXPECT_TRUE(Exists(ReleaseFiles[4].Installed)) << "a file the previous version needs was retired";
    EXPECT_TRUE(Holds(log, M(65132) + u"0"));
  }
};

}  // namespace

TEST_F(ReleaseInstall, AFileHeldForTheWholeRunPutsEveryFileBackAndSaysSo) {
  const std::u16string chart = ReleaseFiles[1].Installed;
  if (std::string why = THeldFile::Unavailable(ExtractFilePath(chart)); !why.empty())
    GTEST_SKIP() << "files cannot be held here: " << why;
  std::vector<std::u16string> log;
  {
    THeldFile held(chart);
    log = RunUpdate();
  }
  ExpectEveryFileAtItsPreviousVersion();
  // The main program went in first and came back out.
  const std::u16string main_exe = install + u"kelvo.exe";
  EXPECT_TRUE(Holds(log, M(65124)));
  EXPECT_TRUE(Holds(log, M(65185) + main_exe));
  EXPECT_EQ(Content(main_exe + u".old"), std::nullopt);
  EXPECT_TRUE(TemporaryFiles().empty());
  ExpectReportedNotInstalled(chart, log);
}

TEST_F(ReleaseInstall, AFullDiskWhileStagingTouchesNoInstalledFile) {
  const TReleaseFile& focuser = ReleaseFiles[3];
  THookedFileSystem files;
  files.Before = [&](const std::string& operation, const std::u16string& from, const std::u16string& to) {
    if (operation != "Copy" || from != focuser.Download)
      return;
    WriteBytes(ToFsPath(to), "focu");
    ThrowOsError(PathSeparator() == u'\\' ? 112 : 28, to);  // the disk is full
  };
  std::vector<std::u16string> log;
  {
    TScopedFileSystem scoped(files);
    log = RunUpdate();
  }
  ExpectEveryFileAtItsPreviousVersion();
  EXPECT_EQ(Content(install + u"kelvo.exe.old"), std::nullopt);
  EXPECT_EQ(Content(ReleaseFiles[1].Installed + u".old"), "chart v0");
  EXPECT_TRUE(TemporaryFiles().empty());
  const std::u16string installed = ascom + u"focuser.dll";
  EXPECT_TRUE(Holds(log, M(65133) + focuser.Download + M(65162) + installed));
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::u16string& line) {
    return line.starts_with(M(65185)) || line.starts_with(M(65161));
  })) << "an installed file was touched";
  ExpectReportedNotInstalled(installed, log);
}

// What a run killed after some commits leaves: a file already new with its backup, and
// temporary files. The next run keeps that backup and removes the updater's own leftovers.
TEST_F(ReleaseInstall, ARunAfterAKilledOneKeepsTheBackupsAndRemovesItsLeftovers) {
  TReleaseFile& chart = ReleaseFiles[1];
  Put(chart.Installed, *chart.Fresh);
  Put(chart.Installed + u".old", *chart.Previous);
  const std::u16string plugins = ExtractFilePath(chart.Installed);
  const std::set<std::string> leftovers{"chart.dll.~123-4.tmp", "chart.dll.old.~5-67.tmp"};
  const std::set<std::string> foreign{"chart.dll.~draft.tmp", "notes.~1-2.tmp", "chart.dll.~1-2.tmp.txt"};
  for (const std::set<std::string>* names : {&leftovers, &foreign})
    for (const std::string& name : *names)
      Put(plugins + FromUtf8(name), "left");

  std::vector<std::u16string> log = RunUpdate();
  for (const TReleaseFile& file : ReleaseFiles)
    EXPECT_EQ(Content(file.Installed), file.Fresh) << ToUtf8(file.Installed);
  EXPECT_EQ(Content(chart.Installed + u".old"), chart.Previous) << "the backup took the new version";
  EXPECT_TRUE(Holds(log, M(65190) + chart.Installed));
  for (const std::string& name : leftovers) {
    EXPECT_FALSE(Exists(plugins + FromUtf8(name))) << name;
    EXPECT_TRUE(Holds(log, M(65155) + plugins + FromUtf8(name))) << name;
  }
  for (const std::string& name : foreign)
    EXPECT_TRUE(Exists(plugins + FromUtf8(name))) << name << " is not the updater's";
  EXPECT_TRUE(Holds(log, M(65132) + u"4"));
  EXPECT_TRUE(host.Close_this_app);
}

TEST_F(ReleaseInstall, ADestinationListedTwiceIsInstalledFromItsLastEntryAndBackedUpOnce) {
  // The 64-bit folder's program listed again, from another download.
  std::string manifest = Get(download + u"current_release.txt");
  manifest.replace(manifest.find("{ASCOM}focuser.dll"), 0, "{KELVO64}kelvo.exe\r\n");
  Put(download + u"current_release.txt", manifest);
  std::vector<std::u16string> log = RunUpdate();
  const std::u16string kelvo64_exe = kelvo64 + u"kelvo.exe";
  EXPECT_EQ(Content(kelvo64_exe), ReleaseFiles[0].Fresh);
  EXPECT_EQ(Content(kelvo64_exe + u".old"), "kelvo64 v1");
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [&](const std::u16string& line) {
                            return line.starts_with(M(65123)) && line.ends_with(M(65162) + kelvo64_exe);
                          }),
            1);
  EXPECT_TRUE(host.Close_this_app);
}
