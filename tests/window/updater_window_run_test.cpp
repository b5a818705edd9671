/*
 * Runs the updater window through whole update runs on real files in a temporary folder. The
 * fixture builds an install folder holding the old release, a download folder holding a newer one
 * with its manifest, and a registry hive naming both. It then puts hooks on the system and file
 * services. Each test shows the window and pumps messages until the run ends, then checks the
 * window, the copied files and the run log. A derived fixture adds twenty data files and records
 * each file progress hand-over, along with the bar's visibility at each status text. Hooks on
 * chosen copies or moves hold them back or make them fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/application.h"
#include "base/text.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/path.h"
#include "support/eventually.h"
#include "support/faulty_file_system.h"
#include "support/hooked_file_system.h"
#include "support/kelvo_standin.h"
#include "support/recording_system.h"
#include "support/temp_dir.h"
#include "support/test_hive.h"
#include "support/whole_run.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

// The whole update run in the real window: an installation with the stand-in Kelvo, a
// release that replaces it, and a hive of the test's own. Launches are answered as
// started without starting anything, and pauses are short. The file services are the
// real ones behind hooks a test may set.
class UpdaterWindowRun : public testing::Test {
protected:
  // Members are built in declaration order, so dir exists before install and download are derived
  // from it, and system exists before scoped_system takes it.
  UpdaterWindowRun()
      : install(dir.Folder() + u"install" + PathSeparator()),
        download(dir.Folder() + u"download" + PathSeparator()),
        scoped_system(system) {
    fs::create_directories(ToFsPath(install));
    fs::create_directories(ToFsPath(download));
    // The installed main program gets real program bytes, while each downloaded file gets a short
    // text, so the file's contents after the run show which version it holds.
    WriteBytes(ToFsPath(install + u"kelvo.exe"), ReadBytes(ToFsPath(StandInProgram())));
    WriteBytes(ToFsPath(install + u"readme.txt"), "version 1");
    WriteBytes(ToFsPath(download + u"kelvo.exe"), "version 2 of the program");
    WriteBytes(ToFsPath(download + u"readme.txt"), "version 2");
    WriteManifest();
    system.LaunchResult = 42;
    system.Wow64 = false;
    // Every pause sleeps 20 ms whatever length is asked for; the size_t argument is ignored.
    system.OnPause = [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  }
  // The run writes its log beside the test program under the name the form reports, so it is
  // removed here, but only when the form named one.
  ~UpdaterWindowRun() override {
    if (!form.RunLogName.empty())
      fs::remove(ToFsPath(ExtractFilePath(ProgramPath()) + form.RunLogName));
  }

  // With with_exec_path false the ExecPath value is left out, and the run fails early with the
  // registry path error that the failure tests look for.
  void WriteHive(bool with_exec_path) {
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n";
    if (with_exec_path)
      reg += RegText("ExecPath", install);
    reg += RegText("FilesPath", download) + "\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\r\n";
    // The sizes match the download folder: "version 2 of the program" is 24 characters and
    // "version 2" is 9.
    reg += "\"kelvo.exe\"=\"24\"\r\n\"readme.txt\"=\"9\"\r\n";
    // Each data file is listed with the size last given to AddDataFiles.
    for (const std::u16string& name : data_files)
      reg += RegSize(ToUtf8(name), data_file_bytes);
    hive.Load(reg);
  }

  // `count` more files of the release, after the first two: data0.dat, data1.dat, ...
  void AddDataFiles(int count, size_t bytes) {
    // All data files share one size, because ReleaseBytes multiplies the file count by this single
    // value.
    data_file_bytes = bytes;
    for (int i = 0; i < count; ++i) {
      const std::u16string name = u"data" + IntToText(i) + u".dat";
      // Install copies hold old text and download copies hold `bytes` letters 'n', so the run must
      // copy each one for the final checks to pass.
      WriteBytes(ToFsPath(install + name), "version 1");
      WriteBytes(ToFsPath(download + name), std::string(bytes, 'n'));
      data_files.push_back(name);
    }
    // The manifest is written again so that it lists the new data files too.
    WriteManifest();
  }
  // With the twenty 1000-byte files of the progress fixture: 24 + 9 + 20 × 1000 = 20033.
  int64_t ReleaseBytes() const { return 24 + 9 + static_cast<int64_t>(data_files.size() * data_file_bytes); }
  // With the progress fixture's twenty data files: 2 + 20 = 22.
  int64_t ReleaseFiles() const { return 2 + static_cast<int64_t>(data_files.size()); }

  void WriteManifest() {
    // The manifest lists the two base files, then each data file, and ends with an "[end]" line.
    std::string manifest = "[LocalFiles]\r\nkelvo.exe\r\nreadme.txt\r\n";
    for (const std::u16string& name : data_files)
      manifest += ToUtf8(name) + "\r\n";
    WriteBytes(ToFsPath(download + u"current_release.txt"), manifest + "[end]\r\n");
  }

  TTempDir dir;
  std::u16string install, download;
  std::vector<std::u16string> data_files;
  size_t data_file_bytes = 0;
  // The hive holds only its header line, with no keys, until WriteHive loads one.
  TTestHive hive{"Windows Registry Editor Version 5.00\r\n"};
  TRecordingSystem system;
  // Declared after system, so it is built after it and destroyed before it; the same holds for
  // scoped_files and files.
  TScopedSystem scoped_system;
  THookedFileSystem files;
  TScopedFileSystem scoped_files{files};
  // The form comes last, so it is built after every hook is in place and destroyed first.
  TScriptedForm form{TScriptedForm::TWholeRun{}};
};

}  // namespace

TEST_F(UpdaterWindowRun, RefusesToCloseWhileItWaitsForKelvoThenClosesItselfAfterTheRestart) {
  WriteHive(true);
  TStandIn kelvo(install);
  form.ShowAndStart();
  TFormView& view = form.View();
  // The run reaches message 65158 in its log while it waits; the status line must show 65157 at
  // that point.
  ASSERT_TRUE(PumpUntil([&] { return view.LogText().find(MessageText(65158)) != std::u16string::npos; }));
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), MessageText(65157));

  // Both kinds of close are tried while the run waits, and each must leave the window up.
  CloseAsTheUser(view);
  EXPECT_TRUE(view.Showing()) << "the close button during the wait";
  view.Close();
  EXPECT_TRUE(view.Showing()) << "a close asked by the program during the wait";

  // Letting the object made on the install folder stop lets the run go on to copy and relaunch; it
  // gets up to 60 seconds.
  ASSERT_TRUE(kelvo.Stop());
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }, 60000));
  // A further 100 ms of pumping gives the window time to close itself after the run ends.
  PumpFor(100);
  EXPECT_FALSE(view.Showing()) << "the window closes itself after a successful restart";
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), MessageText(65136) + install + u"kelvo.exe" + MessageText(65137));
  EXPECT_EQ(ReadBytes(ToFsPath(install + u"kelvo.exe")), "version 2 of the program");
  // Exactly one launch is expected, of the new main program in the install folder.
  EXPECT_EQ(system.Launches, std::vector<std::u16string>{install + u"kelvo.exe"});
}

TEST_F(UpdaterWindowRun, StaysOpenWithTheErrorAfterAFailedRunAndThenCanBeClosed) {
  // With no ExecPath the run fails before any file is copied.
  WriteHive(false);
  TMessageBoxCloser user;
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }, 60000));
  PumpFor(200);
  TFormView& view = form.View();
  const std::u16string message = u"Chemin non trouvé dans la base de registres (ExecPath) !";
  EXPECT_TRUE(view.Showing());
  // The status is cut at 57 characters and given "...": "Erreur : " (9) plus the message (56)
  // makes 65, which becomes 57 + 3 = 60.
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), (u"Erreur : " + message).substr(0, 57) + u"...");
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_EQ(user.Seen()[0].Title, u"KELVO Updater application");
  EXPECT_NE(std::find(user.Seen()[0].Texts.begin(), user.Seen()[0].Texts.end(), message), user.Seen()[0].Texts.end());
  ClickDetailsButton(view);
  // The log's trailing CRLF after "Terminé ...." adds the empty last line.
  EXPECT_EQ(view.LogText(), u"Fichiers copiés : 0\r\nTerminé ....\r\n\r\n");
  SaveScreenshot(view, "failed");

  CloseAsTheUser(view);
  // The run's closing steps allowed the close, so a user close now goes through.
  EXPECT_FALSE(view.Showing()) << "closing is allowed after the run's closing steps";
}

TEST_F(UpdaterWindowRun, ClosedAtAnyHandOverOfTheRunsEndTheProgramStillGetsEveryLineAndEnds) {
  WriteHive(false);
  const std::u16string message = u"Chemin non trouvé dans la base de registres (ExecPath) !";
  struct TCase {
    TChannel channel;
    std::u16string text;
  } cases[] = {
      {TChannel::Log, u"Fichiers copiés : 0"},
      {TChannel::Log, u"Terminé ....\r\n"},
      {TChannel::ChBottom, (u"Erreur : " + message).substr(0, 57) + u"..."},
      {TChannel::Shwmess, message},
  };
  // Each case gets a new form and box closer, so nothing carries over from one close point to the
  // next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    TMessageBoxCloser user;
    TScriptedForm closed{TScriptedForm::TWholeRun{}};
    // The run has allowed the close by then: the window goes at once.
    closed.AtHandOver = [&](TChannel channel, const std::u16string& text) {
      // Both channel and text must match. The second log text carries its own CRLF because the run
      // passes it that way.
      if (channel == c.channel && text == c.text)
        closed.View().Close();
    };
    // Run returns with the window already gone, as the next check asserts.
    Application().Run(closed);
    EXPECT_FALSE(closed.View().Showing());
    // Nothing is pumped from here on: a worker still waiting for the window would stay.
    ASSERT_TRUE(Eventually([&] { return closed.RunEnded(); }, 5000)) << "the run had not ended";
    const fs::path run_log = ToFsPath(ExtractFilePath(ProgramPath()) + closed.RunLogName);
    // Three lines are expected; the last is empty because of the CRLF inside "Terminé ....\r\n".
    EXPECT_EQ(RunLogTexts(ReadBytes(run_log)),
              (std::vector<std::u16string>{u"Fichiers copiés : 0", u"Terminé ....", u""}));
    fs::remove(run_log);
    EXPECT_EQ(user.Seen().size(), 1u) << "the failure is shown, closed window or not";
  }
}

namespace {

// What the window showed at one hand-over of the file progress.
struct TProgressSeen {
  TFileProgress Progress;
  bool Visible = false;
  int Position = 0, Maximum = 0;
  int64_t AtMs = 0;  // the test's clock
};

// Keeps the hand-overs of one phase in the order they came.
std::vector<TProgressSeen> OfPhase(const std::vector<TProgressSeen>& seen, TFilePhase phase) {
  std::vector<TProgressSeen> of_phase;
  for (const TProgressSeen& one : seen)
    if (one.Progress.Phase == phase)
      of_phase.push_back(one);
  return of_phase;
}

// A copy of the release that waits while the test looks at the window.
struct TCopyGate {
  std::atomic<bool> Reached{false};
  std::atomic<bool> Open{false};
  // Sets Reached, then polls Open every 2 ms. It gives up after 30,000 sleeps (about 60 seconds),
  // so a test that never opens the gate cannot hold the copy forever.
  void Wait() {
    Reached = true;
    for (int waited = 0; !Open && waited < 60000; waited += 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

}  // namespace

class UpdaterWindowProgress : public UpdaterWindowRun {
protected:
  UpdaterWindowProgress() {
    // The data files must exist before WriteHive, which lists each of data_files in the hive.
    AddDataFiles(20, 1000);
    WriteHive(true);
    // Every look at the clock finds it a hand-over's interval later: every step is shown.
    system.Clock = [this] { return now_ms += kFileProgressIntervalMs; };
    // Hooks the fixture's own form; tests that start other forms call Watch on them.
    Watch(form);
  }

  // Notes what the window showed at each hand-over of the file progress, and the bar as
  // each status text and the end of the exchange reach it.
  void Watch(TScriptedForm& run) {
    // Runs at each hand-over, so the bar's visibility and values are read as they stood when that
    // progress arrived. Reading now_ms here does not move the clock.
    run.AtProgress = [this, &run](const TFileProgress& progress) {
      TFormView& view = run.View();
      seen.push_back({progress, view.Visible(TControlId::ProgressFiles), view.ProgressPosition(),
                      view.ProgressMaximum(), now_ms.load()});
    };
    run.AtHandOver = [this, &run](TChannel channel, const std::u16string& text) {
      // A text reported twice keeps only the visibility seen at its last hand-over.
      if (channel == TChannel::ChBottom || text == MessageText(65147))
        visible_at[text] = run.View().Visible(TControlId::ProgressFiles);
    };
  }

  // The run uses what the test keeps here until it ends.
  ~UpdaterWindowProgress() override {
    // The gate is opened first so that a copy held in Wait goes on; pumping happens only if the
    // run ever started a worker.
    gate.Open = true;
    if (form.WorkersCreated > 0)
      PumpUntil([this] { return form.RunEnded(); });
  }

  // Atomic because the run's worker moves the clock while the test thread reads it; it starts at
  // 1000.
  std::atomic<int64_t> now_ms{1000};
  std::vector<TProgressSeen> seen;
  std::map<std::u16string, bool> visible_at;
  TCopyGate gate;
};

TEST_F(UpdaterWindowProgress, ShowsTheBytesStagedThenTheFilesCommittedAndIsHiddenOutsideTheFilePhases) {
  const std::u16string middle = download + u"data10.dat";
  // The hook runs before each file operation. Holding the copy of data10.dat from the download
  // folder leaves the two base files and data0 to data9 staged.
  files.Before = [&](const std::string& operation, const std::u16string& path, const std::u16string&) {
    if (operation == "Copy" && path == middle)
      gate.Wait();
  };
  TFormView& view = form.View();
  // The bar is hidden from creation, before the window is shown.
  EXPECT_FALSE(view.Visible(TControlId::ProgressFiles)) << "created";
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return gate.Reached.load(); }, 60000));

  // In the middle of staging: kelvo.exe, readme.txt and data0 to data9 are staged.
  PumpFor(100);
  EXPECT_TRUE(view.Visible(TControlId::ProgressFiles));
  // 24 + 9 + 10 × 1000 = 10033 bytes staged at the gate.
  EXPECT_EQ(view.ProgressPosition(), 24 + 9 + 10 * 1000);
  EXPECT_EQ(view.ProgressMaximum(), ReleaseBytes());
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"") << "the status line stays blank";
  // Beside the details button, on its row, within the folded window's margins.
  const int button_right = view.Bound(TControlId::ButtonDetails, TBound::Left) +
                           view.Bound(TControlId::ButtonDetails, TBound::Width);
  EXPECT_GT(view.Bound(TControlId::ProgressFiles, TBound::Left), button_right);
  EXPECT_EQ(view.Bound(TControlId::ProgressFiles, TBound::Top), view.Bound(TControlId::ButtonDetails, TBound::Top));
  // The bar's right edge sits as far from the 352-pixel client's right side as the button sits
  // from its left.
  EXPECT_NEAR(view.Bound(TControlId::ProgressFiles, TBound::Left) + view.Bound(TControlId::ProgressFiles, TBound::Width),
              352 - view.Bound(TControlId::ButtonDetails, TBound::Left), 1);
  SaveScreenshot(view, "progress");
  // Opened before the next pump, otherwise the run could not end.
  gate.Open = true;

  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }, 60000));
  EXPECT_FALSE(view.Visible(TControlId::ProgressFiles)) << "after the run";
  // Each of these reached the status line before any file phase; the empty text is a blank status
  // the run sets.
  for (const std::u16string& text : {MessageText(65154), MessageText(65157), std::u16string()}) {
    ASSERT_TRUE(visible_at.contains(text)) << ToUtf8(text);
    EXPECT_FALSE(visible_at[text]) << "before the file phases, at the status " << ToUtf8(text);
  }
  ASSERT_TRUE(visible_at.contains(MessageText(65147)));
  EXPECT_FALSE(visible_at[MessageText(65147)]) << "hidden before the end of the exchange is logged";

  // Each phase grows to its whole, shown as it was handed over.
  struct TPhase {
    TFilePhase Phase;
    int64_t Whole;
  };
  // Staging counts bytes, up to 20033 here; commit counts files, up to 22.
  for (const TPhase& phase : {TPhase{TFilePhase::Staging, ReleaseBytes()}, TPhase{TFilePhase::Commit, ReleaseFiles()}}) {
    SCOPED_TRACE(static_cast<int>(phase.Phase));
    const std::vector<TProgressSeen> steps = OfPhase(seen, phase.Phase);
    ASSERT_EQ(steps.size(), static_cast<size_t>(ReleaseFiles() + 1)) << "its start, then every file";
    EXPECT_EQ(steps.front().Position, 0);
    EXPECT_EQ(steps.back().Position, phase.Whole);
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_TRUE(steps[i].Visible);
      EXPECT_EQ(steps[i].Maximum, phase.Whole);
      // These totals fit the bar as they are, so its position equals Done exactly.
      EXPECT_EQ(steps[i].Position, steps[i].Progress.Done);
      if (i > 0) {
        EXPECT_GT(steps[i].Position, steps[i - 1].Position);
      }
    }
  }
  // A successful run puts nothing back.
  EXPECT_TRUE(OfPhase(seen, TFilePhase::Rollback).empty());
  ASSERT_FALSE(seen.empty());
  // The last hand-over hides the bar.
  EXPECT_EQ(seen.back().Progress.Phase, TFilePhase::Hidden);
  EXPECT_FALSE(seen.back().Visible);
  EXPECT_EQ(ReadBytes(ToFsPath(install + u"data19.dat")), std::string(1000, 'n'));
}

TEST_F(UpdaterWindowProgress, RunsBackWhileTheCommittedFilesArePutBackAndIsHiddenAfterAFailure) {
  struct TCase {
    const char* Operation;  // fails on data15.dat: at its staging, or at its commit
    std::u16string Path;
    int64_t Touched;  // the files put back: none, or those committed and the one at fault
  } cases[] = {
      {"Copy", download + u"data15.dat", 0},
      {"MoveReplacing", install + u"data15.dat", 2 + 15 + 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Operation);
    // Watch appends on every run, so the records of the previous case are cleared first.
    seen.clear();
    visible_at.clear();
    // A Copy is matched by its source in the download folder, and a MoveReplacing by its
    // destination in the install folder. The hook throws an OS disk-full error there.
    files.Before = [&](const std::string& operation, const std::u16string& path, const std::u16string& to) {
      if (operation == c.Operation && (operation == "Copy" ? path : to) == c.Path)
        throw EOsError(FaultCode(TFault::DiskFull), u"disk full");
    };
    TMessageBoxCloser user;
    // Each case starts a form of its own; the fixture's form stays unstarted.
    TScriptedForm run{TScriptedForm::TWholeRun{}};
    Watch(run);
    run.ShowAndStart();
    ASSERT_TRUE(PumpUntil([&] { return run.RunEnded(); }, 60000));
    files.Before = nullptr;
    fs::remove(ToFsPath(ExtractFilePath(ProgramPath()) + run.RunLogName));

    const std::vector<TProgressSeen> back = OfPhase(seen, TFilePhase::Rollback);
    // At commit, 18 files are touched, so there are 19 hand-overs with positions 18, 17, …, 0. A
    // staging failure has committed nothing, so there are none.
    ASSERT_EQ(back.size(), static_cast<size_t>(c.Touched == 0 ? 0 : c.Touched + 1))
        << "its start, then every file put back";
    for (size_t i = 0; i < back.size(); ++i) {
      EXPECT_TRUE(back[i].Visible);
      EXPECT_EQ(back[i].Maximum, c.Touched);
      EXPECT_EQ(back[i].Position, c.Touched - static_cast<int64_t>(i)) << "runs back to none";
    }
    const std::vector<TProgressSeen> staging = OfPhase(seen, TFilePhase::Staging);
    ASSERT_FALSE(staging.empty());
    for (size_t i = 1; i < staging.size(); ++i)
      EXPECT_GT(staging[i].Position, staging[i - 1].Position) << "never back while staging";
    EXPECT_EQ(seen.back().Progress.Phase, TFilePhase::Hidden);
    EXPECT_FALSE(run.View().Visible(TControlId::ProgressFiles));
    ASSERT_TRUE(visible_at.contains(MessageText(65147)));
    EXPECT_FALSE(visible_at[MessageText(65147)]);
    // In both cases data0.dat holds its old text again after the run.
    EXPECT_EQ(ReadBytes(ToFsPath(install + u"data0.dat")), "version 1") << "the release was put back";
  }
}

TEST_F(UpdaterWindowProgress, IsHandedToTheWindowAtMostOnceAnIntervalBesidesEachPhasesStartAndEnd) {
  // The clock moves only as the staged copies end, by the step of each case.
  struct TCase {
    int64_t StepMs;
    size_t StagingHandOvers;  // with 22 files
  } cases[] = {
      {0, 2},                   // the start, and the last file
      {10, 1 + 4 + 1},          // and after files 5, 10, 15 and 20
      {kFileProgressIntervalMs, 1 + 22},  // every file
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.StepMs);
    seen.clear();
    // This clock replaces the fixture's and moves only when the After hook says so.
    std::atomic<int64_t> clock{1000};
    system.Clock = [&] { return clock.load(); };
    files.After = [&](const std::string& operation, const std::u16string& path, const std::u16string&) {
      // Only copies whose source lies in the download folder, the staging copies, move the clock.
      if (operation == "Copy" && ExtractFilePath(path) == download)
        clock += c.StepMs;
    };
    TScriptedForm run{TScriptedForm::TWholeRun{}};
    // The window is not read here; only the progress and the clock at that moment are kept.
    run.AtProgress = [&](const TFileProgress& progress) { seen.push_back({progress, true, 0, 0, clock.load()}); };
    run.ShowAndStart();
    ASSERT_TRUE(PumpUntil([&] { return run.RunEnded(); }, 60000));
    files.After = nullptr;
    fs::remove(ToFsPath(ExtractFilePath(ProgramPath()) + run.RunLogName));
    // Each run starts from version 1 again.
    for (const std::u16string& name : data_files)
      WriteBytes(ToFsPath(install + name), "version 1");
    WriteBytes(ToFsPath(install + u"kelvo.exe"), "version 1 of the program");
    WriteBytes(ToFsPath(install + u"readme.txt"), "version 1");

    const std::vector<TProgressSeen> staging = OfPhase(seen, TFilePhase::Staging);
    EXPECT_EQ(staging.size(), c.StagingHandOvers);
    // Compares each hand-over with the one before it, leaving out the last, which is shown
    // whatever the interval.
    for (size_t i = 1; i + 1 < staging.size(); ++i)
      EXPECT_GE(staging[i].AtMs - staging[i - 1].AtMs, kFileProgressIntervalMs) << i;
    ASSERT_FALSE(staging.empty());
    EXPECT_EQ(staging.back().Progress.Done, ReleaseBytes()) << "the last step is always shown";
    // Only staging copies move the clock, so commit gets just its start and end.
    EXPECT_EQ(OfPhase(seen, TFilePhase::Commit).size(), 2u) << "the clock stood still: start and end only";
  }
}
