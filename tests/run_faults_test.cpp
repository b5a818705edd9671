// Faults across a whole update run on real folders: each file operation failing in turn
// with each fault, once or for the rest of the run, the settings becoming unreadable
// before each operation, and (POSIX) the run killed after each operation and half-way
// through each write, then run again. After every one the installation is whole and of
// one version, the hive unchanged and the run log holds every line written before the
// fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/faulty_file_system.h"
#include "support/whole_run.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A release ready to install. The main application has ended (whatever other programs of
// that name run on the machine), and the restart is answered without starting anything.
class TFaultRun : public TWholeRun {
public:
  TFaultRun() {
    MakeRelease(/*with_main_program=*/true, /*runnable_main=*/false);
    // An older backup, for the erase of the backup to fail.
    ReleaseFiles[1].Older = "chart v0";
    Put(ReleaseFiles[1].Installed + u".old", "chart v0");
    system.MainAppRunning = false;
    system.LaunchResult = 42;
    HiveBefore = hive.Snapshot();
  }

  std::optional<std::string> Content(const std::u16string& path) {
    if (!fs::is_regular_file(ToFsPath(path)))
      return std::nullopt;
    return Get(path);
  }

  // Every file at its installed name holds its previous or its new version, each backup
  // nothing, the older backup or the previous version, and no other file lies in the
  // installed folders (but temporary files, where the run could not remove them). With
  // the run's details log: the files the reader accepted are all at their previous
  // version or all at their new one.
  void ExpectInstallationWhole(bool temporaries_may_remain, const std::vector<std::u16string>* details_log) {
    bool all_previous = true, all_new = true;
    for (const TReleaseFile& file : ReleaseFiles) {
      if (!file.Fresh || !details_log || !Accepted(file, *details_log))
        continue;
      std::optional<std::string> now = Content(file.Installed);
      all_previous = all_previous && now == file.Previous;
      all_new = all_new && now == file.Fresh;
    }
    EXPECT_TRUE(all_previous || all_new) << "the installation holds a mix of versions";
    std::set<fs::path> known;
    for (const TReleaseFile& file : ReleaseFiles) {
      std::optional<std::string> now = Content(file.Installed), backup = Content(file.Installed + u".old");
      EXPECT_TRUE(now == file.Previous || now == file.Fresh)
          << ToUtf8(file.Installed) << " holds " << now.value_or("(nothing)");
      EXPECT_TRUE(!backup || backup == file.Previous || backup == file.Older)
          << ToUtf8(file.Installed) << ".old holds " << *backup;
      known.insert(ToFsPath(file.Installed));
      known.insert(ToFsPath(file.Installed + u".old"));
    }
    for (const std::u16string& folder : InstalledFolders())
      for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(folder))) {
        std::string name = entry.path().filename().string();
        bool temporary = name.find(".~") != std::string::npos && name.ends_with(".tmp");
        if (entry.is_regular_file() && !known.count(entry.path())) {
          EXPECT_TRUE(temporaries_may_remain && temporary) << "unexpected file " << entry.path();
        }
      }
  }

  // After a second, complete run: every file new, every backup holding the version from
  // before the first run, and nothing else in the installed folders.
  void ExpectUpdatedOnceOver() {
    EXPECT_TRUE(FullyUpdated());
    for (const TReleaseFile& file : ReleaseFiles)
      if (file.Fresh) {
        EXPECT_EQ(Content(file.Installed + u".old"), file.Previous ? file.Previous : file.Older)
            << ToUtf8(file.Installed) << ".old";
      }
    for (const std::u16string& folder : InstalledFolders())
      for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(folder))) {
        std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.find(".~") != std::string::npos && name.ends_with(".tmp")) << "left behind: " << name;
      }
  }

  // The reader accepted the file's download: its line says so.
  static bool Accepted(const TReleaseFile& file, const std::vector<std::u16string>& details_log) {
    const std::u16string line = NativePath(MessageText(65120) + file.Download);
    return std::any_of(details_log.begin(), details_log.end(),
                       [&](const std::u16string& l) { return NativePath(l) == line; });
  }

  // Whether every file of the release holds its new version.
  bool ReleaseInstalled() {
    for (const TReleaseFile& file : ReleaseFiles)
      if (file.Fresh && Content(file.Installed) != file.Fresh)
        return false;
    return true;
  }

  // Whether every file now holds its new version (or is gone, when retired).
  bool FullyUpdated() {
    for (const TReleaseFile& file : ReleaseFiles)
      if (Content(file.Installed) != file.Fresh)
        return false;
    return true;
  }

  std::string HiveBefore;
};

// What runs under faults ended with, for the summary line.
struct TOutcomes {
  int Runs = 0, FullyUpdated = 0, PartlyUpdated = 0, ReportedFailure = 0;
  void Count(TFaultRun& run) {
    ++Runs;
    ++(run.FullyUpdated() ? FullyUpdated : PartlyUpdated);
    if (run.host.Status().starts_with(MessageText(65139)))
      ++ReportedFailure;
  }
  void Print(const char* what) const {
    std::printf("[ faults   ] %s: %d runs, %d fully updated, %d with some file at its previous version; "
                "%d ended on a failure report\n",
                what, Runs, FullyUpdated, PartlyUpdated, ReportedFailure);
  }
};

// A run without faults: the operations it asks for, in order, and the bytes of each
// line of its run log.
struct TReference {
  std::vector<TFileOperation> Operations;
  std::vector<std::string> Appends;
  std::string Folder;  // the run's temporary folder, as its log lines write it
};

TReference ReferenceRun() {
  TFaultRun run;
  TFaultyFileSystem files;
  std::string log;
  {
    TScopedFileSystem scoped(files);
    log = run.RunUpdateLog();
  }
  EXPECT_TRUE(run.FullyUpdated());
  for (const TWholeRun::TReleaseFile& file : run.ReleaseFiles)
    if (file.Previous && file.Fresh) {
      EXPECT_EQ(run.Content(file.Installed + u".old"), file.Previous) << ToUtf8(file.Installed);
    }
  EXPECT_TRUE(run.host.Close_this_app);
  EXPECT_EQ(log, files.Appended());
  return {files.Operations, files.Appends, ToSystemCodePage(run.dir.Folder())};
}

std::string Describe(size_t number, const TFileOperation& operation) {
  return "operation " + std::to_string(number) + ": " + operation.Name + " " + ToUtf8(operation.Path) +
         (operation.To.empty() ? "" : " -> " + ToUtf8(operation.To));
}

// A temporary file may stay where the fault hit its own removal or the test before it.
bool MayLeaveATemporaryFile(const TFileOperation& failing) {
  return failing.Name == "EraseEvenReadOnly" || failing.Path.find(u".~") != std::u16string::npos;
}

}  // namespace

TEST(RunFaults, EachFileOperationFailingInTurnLeavesTheInstallationWhole) {
  const TReference reference = ReferenceRun();
  ASSERT_FALSE(reference.Operations.empty());
  TOutcomes outcomes;
  std::map<std::string, int> tried;
  for (size_t number = 0; number < reference.Operations.size(); ++number) {
    const TFileOperation& failing = reference.Operations[number];
    for (TFault fault : FaultsFor(failing.Name)) {
      SCOPED_TRACE(Describe(number, failing) + " fails with " + FaultName(fault));
      TFaultRun run;
      TFaultyFileSystem files;
      files.FailAt = number;
      files.Fault = fault;
      std::string log;
      {
        TScopedFileSystem scoped(files);
        log = run.RunUpdateLog();
      }
      ASSERT_GT(files.Operations.size(), number);
      ASSERT_EQ(files.Operations[number].Name, failing.Name) << "the run took another way before the fault";
      run.ExpectInstallationWhole(MayLeaveATemporaryFile(failing), &run.host.LogLines);
      EXPECT_EQ(run.hive.Snapshot(), run.HiveBefore);
      EXPECT_EQ(log, files.Appended()) << "the run log lost a line";
      EXPECT_TRUE(run.host.Allowclose);
      outcomes.Count(run);
      ++tried[failing.Name];
      if (testing::Test::HasFailure())
        return;  // the first broken run tells the story; the rest would repeat it
    }
  }
  std::string per_operation;
  for (const auto& [name, count] : tried)
    per_operation += " " + name + "=" + std::to_string(count);
  std::printf("[ faults   ] %zu file operations in a run; faults tried per operation:%s\n",
              reference.Operations.size(), per_operation.c_str());
  outcomes.Print("failed operations");
}

// Another program holds a file for the whole run: each operation that changes the
// installed folders failing for good, one at a time, after its retries. The release goes
// in whole, or every file keeps its previous version, the failure is reported and the
// previous main program is started again.
TEST(RunFaults, AnOperationFailingForTheWholeRunLeavesOneVersionAndSaysSo) {
  const TReference reference = ReferenceRun();
  const std::set<std::string> changing{"Copy", "LinkFile", "EraseFile", "RenameFile", "MoveReplacing"};
  TOutcomes outcomes;
  for (size_t number = 0; number < reference.Operations.size(); ++number) {
    const TFileOperation& failing = reference.Operations[number];
    if (!changing.count(failing.Name))
      continue;
    SCOPED_TRACE(Describe(number, failing) + " fails for the whole run");
    TFaultRun run;
    TFaultyFileSystem files;
    files.FailAt = number;
    files.Fault = TFault::AccessDenied;
    files.Persistent = true;
    std::string log;
    {
      TScopedFileSystem scoped(files);
      log = run.RunUpdateLog();
    }
    run.ExpectInstallationWhole(false, &run.host.LogLines);
    EXPECT_EQ(log, files.Appended());
    EXPECT_EQ(run.system.Launches.size(), 1u) << "the main program is started again";
    if (!run.ReleaseInstalled()) {
      ASSERT_EQ(run.host.MessageBoxes.size(), 1u);
      const std::u16string& report = run.host.MessageBoxes[0];
      EXPECT_TRUE(std::any_of(run.ReleaseFiles.begin(), run.ReleaseFiles.end(),
                              [&](const TWholeRun::TReleaseFile& file) {
                                return NativePath(report) == NativePath(MessageText(65186) + file.Installed);
                              }))
          << ToUtf8(report);
      EXPECT_FALSE(run.host.Close_this_app);
      EXPECT_TRUE(run.Exists(run.ReleaseFiles[4].Installed)) << "a retired file went before its release";
    }
    outcomes.Count(run);
    if (testing::Test::HasFailure())
      return;
  }
  outcomes.Print("operations failing for the whole run");
}

TEST(RunFaults, SettingsThatBecomeUnreadableLeaveTheInstallationWhole) {
  const TReference reference = ReferenceRun();
  TOutcomes outcomes;
  // Number n: unreadable from just before operation n on; the last, before the run.
  for (size_t number = 0; number <= reference.Operations.size(); ++number) {
    SCOPED_TRACE("settings unreadable from operation " + std::to_string(number));
    TFaultRun run;
    std::string broken_hive;
    auto make_unreadable = [&] {
      run.hive.MakeUnreadable();
      broken_hive = run.hive.Snapshot();
    };
    TFaultyFileSystem files;
    files.Before = [&](size_t n, const TFileOperation&) {
      if (n == number)
        make_unreadable();
    };
    if (number == reference.Operations.size())
      make_unreadable();
    std::string log;
    {
      TScopedFileSystem scoped(files);
      log = run.RunUpdateLog();
    }
    run.ExpectInstallationWhole(false, &run.host.LogLines);
    EXPECT_EQ(run.hive.Snapshot(), broken_hive);
    EXPECT_EQ(log, files.Appended());
    EXPECT_TRUE(run.host.Allowclose);
    outcomes.Count(run);
    if (testing::Test::HasFailure())
      return;
  }
  outcomes.Print("unreadable settings");
}

#ifndef _WIN32
namespace {

std::set<fs::path> RunLogsBesideTheProgram() {
  std::set<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(ToFsPath(ExtractFilePath(ProgramPath()))))
    if (entry.path().filename().string().starts_with("update_") && entry.path().extension() == ".log")
      logs.insert(entry.path());
  return logs;
}

// The number of run log lines written by the operations before operation `number`.
size_t LinesBefore(const TReference& reference, size_t number) {
  return std::count_if(reference.Operations.begin(), reference.Operations.begin() + number,
                       [](const TFileOperation& o) { return o.Name == "AppendToFile"; });
}

// The log of a killed run in `folder` holds the first `count` lines of the reference run,
// whatever their date and time, and then at most the part of one more.
void ExpectLogHoldsLines(const std::string& log, const TReference& reference, const std::u16string& folder,
                         size_t count, bool cut_line_follows) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string& line = reference.Appends[i];
    std::string text = line.substr(line.find(" : "));
    const std::string this_folder = ToSystemCodePage(folder);
    for (size_t f = text.find(reference.Folder); f != std::string::npos;
         f = text.find(reference.Folder, f + this_folder.size()))
      text.replace(f, reference.Folder.size(), this_folder);
    size_t found = log.find(" : ", at);
    ASSERT_NE(found, std::string::npos) << "line " << i << " is missing";
    ASSERT_LT(found - at, 64u) << "line " << i << " is not where it belongs";
    ASSERT_EQ(log.substr(found, text.size()), text) << "line " << i;
    at = found + text.size();
  }
  if (!cut_line_follows)
    EXPECT_EQ(at, log.size()) << "the log holds more than was written";
  else
    EXPECT_LT(log.size() - at, reference.Appends[count].size()) << "more than one cut line";
}

}  // namespace

TEST(RunFaults, ARunKilledAfterEachFileOperationLeavesTheInstallationWhole) {
  const TReference reference = ReferenceRun();
  TOutcomes outcomes;
  for (size_t number = 0; number < reference.Operations.size(); ++number) {
    const TFileOperation& operation = reference.Operations[number];
    bool writes = operation.Name == "Copy" || operation.Name == "AppendToFile";
    for (bool halfway : {false, true}) {
      if (halfway && !writes)
        continue;
      SCOPED_TRACE("killed " + std::string(halfway ? "half-way through " : "after ") + Describe(number, operation));
      TFaultRun run;
      std::set<fs::path> logs_before = RunLogsBesideTheProgram();
      fflush(nullptr);
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        TFaultyFileSystem files;
        files.Before = [&](size_t n, const TFileOperation& op) {
          if (n != number || !halfway)
            return;
          if (op.Name == "Copy")
            CopyHalf(op.Path, op.To);
          else
            AppendHalf(op.Path, reference.Appends[LinesBefore(reference, n)]);
          kill(getpid(), SIGKILL);
        };
        files.After = [&](size_t n, const TFileOperation&) {
          if (n == number)
            kill(getpid(), SIGKILL);
        };
        TScopedFileSystem scoped(files);
        run.RunUpdateLog();
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";

      // Killed among the commits, the files are of both versions until the next run.
      run.ExpectInstallationWhole(/*temporaries_may_remain=*/true, nullptr);
      EXPECT_EQ(run.hive.Snapshot(), run.HiveBefore);
      std::string log;
      for (const fs::path& path : RunLogsBesideTheProgram())
        if (!logs_before.count(path)) {
          log = ReadBytes(path);
          fs::remove(path);
        }
      bool cut_line = halfway && operation.Name == "AppendToFile";
      ExpectLogHoldsLines(log, reference, run.dir.Folder(), LinesBefore(reference, cut_line ? number : number + 1), cut_line);

      // The next run completes the release and cleans up after the killed one.
      run.RunUpdateLog();
      run.ExpectUpdatedOnceOver();
      ++outcomes.Runs;
      if (testing::Test::HasFailure())
        return;
    }
  }
  std::printf("[ faults   ] killed runs: %d, each after a different file operation or half-way through a write, "
              "then run again\n",
              outcomes.Runs);
}
#endif
