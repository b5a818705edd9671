#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/application.h"
#include "lang/messages.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/eventually.h"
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
// started without starting anything, and pauses are short.
class UpdaterWindowRun : public testing::Test {
protected:
  UpdaterWindowRun()
      : install(dir.Folder() + u"install" + PathSeparator()),
        download(dir.Folder() + u"download" + PathSeparator()),
        scoped_system(system) {
    fs::create_directories(ToFsPath(install));
    fs::create_directories(ToFsPath(download));
    WriteBytes(ToFsPath(install + u"kelvo.exe"), ReadBytes(ToFsPath(StandInProgram())));
    WriteBytes(ToFsPath(install + u"readme.txt"), "version 1");
    WriteBytes(ToFsPath(download + u"kelvo.exe"), "version 2 of the program");
    WriteBytes(ToFsPath(download + u"readme.txt"), "version 2");
    WriteBytes(ToFsPath(download + u"current_release.txt"), "[LocalFiles]\r\nkelvo.exe\r\nreadme.txt\r\n[end]\r\n");
    system.LaunchResult = 42;
    system.Wow64 = false;
    system.OnPause = [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
  }
  ~UpdaterWindowRun() override {
    if (!form.RunLogName.empty())
      fs::remove(ToFsPath(ExtractFilePath(ProgramPath()) + form.RunLogName));
  }

  void WriteHive(bool with_exec_path) {
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n";
    if (with_exec_path)
      reg += RegText("ExecPath", install);
    reg += RegText("FilesPath", download) + "\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\r\n";
    reg += "\"kelvo.exe\"=\"24\"\r\n\"readme.txt\"=\"9\"\r\n";
    hive.Load(reg);
  }

  TTempDir dir;
  std::u16string install, download;
  TTestHive hive{"Windows Registry Editor Version 5.00\r\n"};
  TRecordingSystem system;
  TScopedSystem scoped_system;
  TScriptedForm form{TScriptedForm::TWholeRun{}};
};

}  // namespace

TEST_F(UpdaterWindowRun, RefusesToCloseWhileItWaitsForKelvoThenClosesItselfAfterTheRestart) {
  WriteHive(true);
  TStandIn kelvo(install);
  form.ShowAndStart();
  TFormView& view = form.View();
  ASSERT_TRUE(PumpUntil([&] { return view.LogText().find(MessageText(65158)) != std::u16string::npos; }));
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), MessageText(65157));

  CloseAsTheUser(view);
  EXPECT_TRUE(view.Showing()) << "the close button during the wait";
  view.Close();
  EXPECT_TRUE(view.Showing()) << "a close asked by the program during the wait";

  ASSERT_TRUE(kelvo.Stop());
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }, 60000));
  PumpFor(100);
  EXPECT_FALSE(view.Showing()) << "the window closes itself after a successful restart";
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), MessageText(65136) + install + u"kelvo.exe" + MessageText(65137));
  EXPECT_EQ(ReadBytes(ToFsPath(install + u"kelvo.exe")), "version 2 of the program");
  EXPECT_EQ(system.Launches, std::vector<std::u16string>{install + u"kelvo.exe"});
}

TEST_F(UpdaterWindowRun, StaysOpenWithTheErrorAfterAFailedRunAndThenCanBeClosed) {
  WriteHive(false);
  TMessageBoxCloser user;
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }, 60000));
  PumpFor(200);
  TFormView& view = form.View();
  const std::u16string message = u"Chemin non trouvé dans la base de registres (ExecPath) !";
  EXPECT_TRUE(view.Showing());
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), (u"Erreur : " + message).substr(0, 57) + u"...");
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_EQ(user.Seen()[0].Title, u"KELVO Updater application");
  EXPECT_NE(std::find(user.Seen()[0].Texts.begin(), user.Seen()[0].Texts.end(), message), user.Seen()[0].Texts.end());
  ClickDetailsButton(view);
  EXPECT_EQ(view.LogText(), u"Fichiers copiés : 0\r\nTerminé ....\r\n\r\n");
  SaveScreenshot(view, "failed");

  CloseAsTheUser(view);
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
  for (const TCase& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    TMessageBoxCloser user;
    TScriptedForm closed{TScriptedForm::TWholeRun{}};
    // The run has allowed the close by then: the window goes at once.
    closed.AtHandOver = [&](TChannel channel, const std::u16string& text) {
      if (channel == c.channel && text == c.text)
        closed.View().Close();
    };
    Application().Run(closed);
    EXPECT_FALSE(closed.View().Showing());
    // Nothing is pumped from here on: a worker still waiting for the window would stay.
    ASSERT_TRUE(Eventually([&] { return closed.RunEnded(); }, 5000)) << "the run had not ended";
    const fs::path run_log = ToFsPath(ExtractFilePath(ProgramPath()) + closed.RunLogName);
    EXPECT_EQ(RunLogTexts(ReadBytes(run_log)),
              (std::vector<std::u16string>{u"Fichiers copiés : 0", u"Terminé ....", u""}));
    fs::remove(run_log);
    EXPECT_EQ(user.Seen().size(), 1u) << "the failure is shown, closed window or not";
  }
}
