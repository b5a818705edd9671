// One run at a time over an installation: whole runs on real folders, in processes of
// their own and in this one, over the platform's real lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/install_lock.h"
#include "platform/path.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/kelvo_standin.h"
#include "support/whole_run.h"

namespace fs = std::filesystem;

namespace {

// The headless updater copied into a folder of its own and started there, so that its
// run log and what its window showed are its own.
class TUpdaterProcess {
public:
  explicit TUpdaterProcess(const std::u16string& folder, bool linger = false) : folder_(folder) {
    const std::u16string program = u"" UPDATE_HEADLESS_PROGRAM;
    fs::create_directories(ToFsPath(folder));
    fs::copy_file(ToFsPath(ExtractFilePath(ProgramPath()) + program), ToFsPath(folder + program));
    std::vector<std::u16string> arguments;
    if (linger)
      arguments.push_back(u"--linger");
    process_ = std::make_unique<TChildProcess>(folder + program, arguments);
  }

  bool Ended() { return process_->Wait(0) >= 0; }
  int Wait(int timeout_ms) { return process_->Wait(timeout_ms); }
  void Kill() { process_->Kill(); }

  // The texts of its run log so far.
  std::vector<std::u16string> RunLog() const {
    for (const auto& entry : fs::directory_iterator(ToFsPath(folder_)))
      if (entry.path().filename().string().rfind("update_", 0) == 0)
        return RunLogTexts(ReadBytes(entry.path()));
    return {};
  }
  bool HasLogged(TMessageNumber number) const {
    std::vector<std::u16string> log = RunLog();
    return std::any_of(log.begin(), log.end(),
                       [&](const std::u16string& text) { return text.rfind(MessageText(number), 0) == 0; });
  }

  // Read, not only seen: under Wine the renamer may still hold the file for a moment.
  bool HasOutcome() const { return !Outcome().empty(); }
  // What its window showed once the run had ended: the status line, then each message box.
  std::vector<std::u16string> Outcome() const {
    std::vector<std::u16string> lines;
    std::string text = ReadBytes(OutcomeFile());
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(FromUtf8(text.substr(start, end - start)));
    return lines;
  }

private:
  fs::path OutcomeFile() const { return ToFsPath(folder_ + u"headless_update.txt"); }

  std::u16string folder_;
  std::unique_ptr<TChildProcess> process_;
};

class OneRunPerInstallation : public testing::Test, protected TWholeRun {
protected:
  // A release whose main program differs between versions, with Kelvo not running.
  OneRunPerInstallation() {
    MakeRelease(true, false);
    system.LaunchResult = 42;
  }

  // Kelvo running from the installation; its program is then the previous version.
  std::unique_ptr<TStandIn> StartKelvo() {
    auto kelvo = std::make_unique<TStandIn>(install);
    ReleaseFiles[0].Previous = Get(install + u"kelvo.exe");
    return kelvo;
  }

  std::u16string Folder(const std::u16string& name) { return dir.Folder() + name + Sep(); }

  // Every file of the installed folders with its bytes.
  std::map<std::string, std::string> Installed() {
    std::map<std::string, std::string> files;
    for (const std::u16string& folder : InstalledFolders())
      for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(folder)))
        if (entry.is_regular_file())
          files[entry.path().generic_string()] = ReadBytes(entry.path());
    return files;
  }

  // The release in place, and every backup holding the version from before the run.
  void ExpectReleaseInstalled() {
    for (const TReleaseFile& file : ReleaseFiles) {
      SCOPED_TRACE(ToUtf8(file.Installed));
      if (file.Fresh) {
        EXPECT_EQ(Get(file.Installed), *file.Fresh);
      } else {
        EXPECT_FALSE(Exists(file.Installed));
      }
      if (file.Fresh && file.Previous) {
        EXPECT_EQ(Get(file.Installed + u".old"), *file.Previous);
      }
    }
  }

  const std::u16string Refusal = MessageText(65189) + install;
  const std::u16string RefusedStatus = (MessageText(65139) + Refusal).substr(0, 57) + u"...";
  // The run log of a refused run: its folders, then at once the two summary lines.
  const std::vector<std::u16string> RefusedLog{MessageText(65152) + install + u"]", MessageText(65153) + download + u"]",
                                               MessageText(65132) + u"0", MessageText(65143), u""};
};

}  // namespace

TEST_F(OneRunPerInstallation, OfTwoRunsStartedTogetherOneFailsAtOnceAndTheOtherInstalls) {
  std::unique_ptr<TStandIn> kelvo = StartKelvo();  // the run that has the installation waits
  const std::map<std::string, std::string> before = Installed();
  TUpdaterProcess first(Folder(u"first")), second(Folder(u"second"));

  ASSERT_TRUE(Eventually([&] { return first.HasOutcome() || second.HasOutcome(); })) << "both wait for Kelvo";
  TUpdaterProcess& refused = first.HasOutcome() ? first : second;
  TUpdaterProcess& installer = first.HasOutcome() ? second : first;
  EXPECT_FALSE(installer.HasOutcome()) << "the other one waits for Kelvo";
  EXPECT_EQ(refused.Outcome(), (std::vector<std::u16string>{
                                   u"status: " + RefusedStatus,
                                   u"message: " + Refusal}));
  EXPECT_EQ(refused.RunLog(), RefusedLog);
  EXPECT_EQ(Installed(), before);

  ASSERT_TRUE(kelvo->Stop());
  ASSERT_TRUE(Eventually([&] { return installer.HasOutcome(); }, 120000));
  EXPECT_EQ(installer.Outcome(), (std::vector<std::u16string>{
                                     u"status: " + MessageText(65136) + install + u"kelvo.exe" + MessageText(65137)}));
  ExpectReleaseInstalled();
}

TEST_F(OneRunPerInstallation, ARunWhoseLockHolderWasKilledProceeds) {
  {
    std::unique_ptr<TStandIn> kelvo = StartKelvo();
    TUpdaterProcess holder(Folder(u"killed"));
    // Waiting for Kelvo, it holds the lock.
    ASSERT_TRUE(Eventually([&] { return holder.HasLogged(65158); }));
    ASSERT_FALSE(TInstallLock(install).Taken());
    holder.Kill();
    ASSERT_GE(holder.Wait(60000), 0);
  }
  RunUpdate();
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{});
  ExpectReleaseInstalled();
}

TEST_F(OneRunPerInstallation, ARunStartedAfterTheFirstOnesWorkerEndedProceeds) {
  TUpdaterProcess first(Folder(u"first"), /*linger=*/true);
  ASSERT_TRUE(Eventually([&] { return first.HasOutcome(); }));
  ASSERT_EQ(first.Outcome().size(), 1u) << "no message box";
  ASSERT_FALSE(first.Ended()) << "its window still shows the outcome";

  std::vector<std::u16string> log = RunUpdate();
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{});
  EXPECT_NE(std::find(log.begin(), log.end(), MessageText(65147)), log.end()) << "its file steps ran";
}

TEST_F(OneRunPerInstallation, ARunThatFindsTheLockHeldFailsAtOnceDryRunOrNot) {
  const std::map<std::string, std::string> before = Installed();
  TInstallLock other_run(install);
  ASSERT_TRUE(other_run.Taken());
  for (bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "run");
    system.Debugger = dry_run;
    host.MessageBoxes.clear();
    host.StatusTexts.clear();
    EXPECT_EQ(RunUpdate(), RefusedLog) << "no wait for Kelvo, no file step";
    EXPECT_EQ(host.Status(), RefusedStatus);
    EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{Refusal});
    EXPECT_EQ(Installed(), before);
  }
}
