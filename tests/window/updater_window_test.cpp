/*
 * Checks the updater window on its own, driven by scripted runs. Each test gives the form a
 * function that writes to the run's channels (status line, details log, message box) and sets the
 * window's close flags. It then shows the window, pumps until the run ends and reads the controls
 * through a view. The fixture loads a hive whose language setting picks between the built-in
 * French texts and an English resource module, and sets the program's own module back afterwards.
 * Other tests set layout properties by name and swap the English module file for built images.
 * They also drive the progress bar directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "app/application.h"
#include "base/exception.h"
#include "base/text.h"
#include "lang/layout_value.h"
#include "lang/messages.h"
#include "lang/resource_module.h"
#include "support/built_modules.h"
#include "support/pe_image_builder.h"
#include "support/temp_dir.h"
#include "support/test_hive.h"
#include "window_fixture.h"

namespace {

// The .reg escapes keep the quote marks in the stored data, so "FR" is stored with its quotes. The
// setting goes in as given, spaces included.
std::string LanguageHive(const std::string& lang_selected) {
  return "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Lang]\n"
         "\"Lang_selected\"=\"\\\"" + lang_selected + "\\\"\"\n";
}

// Every window test reads the settings of a hive of its own, French unless it says so.
class UpdaterWindow : public testing::Test {
protected:
  // A test that loads the English module must not leave it in use for the next test.
  ~UpdaterWindow() override { SetResourceModule(ProgramModule()); }
  TTestHive hive_{LanguageHive("FR")};
};

// 65 characters; the tests cut it at 57 and add "...", as the run does.
constexpr char16_t kErrorStatus[] = u"Erreur : Chemin non trouvé dans la base de registres (ExecPath) !";

// A run that reports and then waits until the test lets it end.
struct TGate {
  std::atomic<bool> Reached{false};
  std::atomic<bool> Open{false};
  // Unlike the copy gate, this waits with no limit until the test sets Open.
  void Wait() {
    Reached = true;
    while (!Open)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

}  // namespace

TEST_F(UpdaterWindow, IsCreatedFoldedWithTheStatusLineAndTheDetailsButton) {
  TScriptedForm form;
  TFormView& view = form.View();
  EXPECT_EQ(view.Caption(TControlId::FormUpdater), MessageText(65130));
  // The initial caption is two single quote marks, not an empty text.
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''");
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Détails");
  // Closing is refused from the start, until a run sets Allowclose.
  EXPECT_FALSE(form.Allowclose);

  form.ShowAndStart();
  // A form made without a script still runs, and its run ends by itself.
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientWidth), 352);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  // The details log starts where the client area ends: folded, it is not seen.
  EXPECT_EQ(view.Bound(TControlId::MemoLog, TBound::Top), 60);
  // The details button sits on the folded window's second row, under the status line at top 10.
  EXPECT_EQ(view.Bound(TControlId::ButtonDetails, TBound::Top), 32);
  EXPECT_EQ(view.Bound(TControlId::LabelBottom, TBound::Left), 9);
  EXPECT_EQ(view.Bound(TControlId::LabelBottom, TBound::Top), 10);
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''") << "nothing was reported yet";
  SaveScreenshot(view, "folded");
}

TEST_F(UpdaterWindow, IsCentredOnTheScreen) {
  TScriptedForm form;
  form.ShowAndStart();
  TFormView& view = form.View();
  const int left = view.Bound(TControlId::FormUpdater, TBound::Left);
  const int width = view.Bound(TControlId::FormUpdater, TBound::Width);
  EXPECT_NE(left, 379) << "the designed place gives way to the centre";
  // The window's middle must lie within 4 pixels of the screen's middle.
  EXPECT_NEAR(left + width / 2, ScreenWidth() / 2, 4);
}

TEST_F(UpdaterWindow, TheDetailsButtonUnfoldsTheWholeWindowTo245PixelsOnceAndForAll) {
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(u"La mise à jour est en cours ...");
    // Forty long lines are enough for both scroll bars; each line's digit is i modulo 10.
    for (int i = 1; i <= 40; ++i)
      exec.Log(u"Ligne de détail numéro " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
               u" d'un journal assez long pour montrer la barre de défilement");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
  // The frame is the outer height minus the client height, so unfolded the client height is 245
  // minus that frame.
  const int frame = view.Bound(TControlId::FormUpdater, TBound::Height) -
                    view.Bound(TControlId::FormUpdater, TBound::ClientHeight);

  ClickDetailsButton(view);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::Height), 245);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 245 - frame);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientWidth), 352);
  EXPECT_GE(view.Bound(TControlId::FormUpdater, TBound::ClientHeight),
            view.Bound(TControlId::MemoLog, TBound::Top) + view.Bound(TControlId::MemoLog, TBound::Height))
      << "unfolded, the whole details log is seen";
  EXPECT_TRUE(VerticalScrollBarShown(view));
  EXPECT_TRUE(HorizontalScrollBarShown(view)) << "the lines are wider than the log";
  EXPECT_TRUE(view.LastLogLineVisible());
  SaveScreenshot(view, "unfolded");

  // A second click neither folds the window back nor changes the button's caption.
  ClickDetailsButton(view);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::Height), 245);
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Détails");
}

TEST_F(UpdaterWindow, EveryCloseIsRefusedWhileTheRunWaitsAndAllowedAfterItsClosingSteps) {
  TGate waiting;
  TScriptedForm form([&](TTestExec& exec) {
    exec.ChBottom(MessageText(65157));
    // The script stops after the status line, before it allows closing, so the tries below fall in
    // the waiting stretch.
    waiting.Wait();
    exec.FormUpdater.Allowclose = true;  // the closing steps
    exec.Log(MessageText(65143) + u"\r\n");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return waiting.Reached.load(); }));
  TFormView& view = form.View();

  CloseAsTheUser(view);
  EXPECT_TRUE(view.Showing()) << "the close button";
  view.Close();
  EXPECT_TRUE(view.Showing()) << "a close asked by the program";

  // Opening the gate lets the script set Allowclose and log its last line.
  waiting.Open = true;
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  // Close_this_app was never set, so the window stays up after the run.
  EXPECT_TRUE(view.Showing()) << "the run did not ask the window to close itself";
  CloseAsTheUser(view);
  EXPECT_FALSE(view.Showing());
}

TEST_F(UpdaterWindow, ClosesItselfWhenTheRunRestartedTheMainApplication) {
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(u"l'application : /opt/kelvo/kelvo.exe va demarrer...");
    // Both flags are set, which is what lets the window close itself once the run ends.
    exec.FormUpdater.Allowclose = true;
    exec.FormUpdater.Close_this_app = true;
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  EXPECT_FALSE(form.View().Showing());
}

TEST_F(UpdaterWindow, StaysOpenWithTheErrorAfterAFailedRun) {
  TMessageBoxCloser user;
  TScriptedForm form([](TTestExec& exec) {
    exec.FormUpdater.Allowclose = true;
    exec.Log(MessageText(65132) + u"0");
    exec.ChBottom(std::u16string(kErrorStatus).substr(0, 57) + u"...");
    exec.Shwmess(u"Chemin non trouvé dans la base de registres (ExecPath) !");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  // 200 ms more of pumping gives a wrongful close time to happen before Showing is read.
  PumpFor(200);
  EXPECT_TRUE(form.View().Showing());
  // Only the "Erreur : " prefix is checked; the full cut text is checked in the whole-run test.
  EXPECT_EQ(form.View().Caption(TControlId::LabelBottom).substr(0, 9), u"Erreur : ");
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_EQ(user.Seen()[0].Title, u"KELVO Updater application");
  EXPECT_NE(std::find(user.Seen()[0].Texts.begin(), user.Seen()[0].Texts.end(),
                      u"Chemin non trouvé dans la base de registres (ExecPath) !"),
            user.Seen()[0].Texts.end());
}

TEST_F(UpdaterWindow, LinesWrittenBeforeAStatusLineOrAMessageBoxAreShownFirst) {
  TScriptedForm form([](TTestExec& exec) {
    exec.Log(u"Chemin de destination: [C:\\Kelvo\\]");
    exec.Log(u"Chemin de source : [C:\\Dl\\]");
    exec.ChBottom(MessageText(65154));
    exec.Log(MessageText(65132) + u"0");
    exec.Shwmess(u"Stoppé !");
    exec.FormUpdater.Allowclose = true;
  });
  std::vector<std::u16string> shown_at_status;
  // Records what the details log showed at each status-line hand-over.
  form.AtHandOver = [&](TChannel channel, const std::u16string&) {
    if (channel == TChannel::ChBottom)
      shown_at_status.push_back(DetailsLogShown(form.View()));
  };
  // Given the view, the closer records the details log at the moment each box appears.
  TMessageBoxCloser user(&form.View());
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  const std::u16string paths = u"Chemin de destination: [C:\\Kelvo\\]\r\nChemin de source : [C:\\Dl\\]\r\n";
  // At the status line the log already held both path lines written before it.
  EXPECT_EQ(shown_at_status, std::vector<std::u16string>{paths});
  ASSERT_EQ(user.Seen().size(), 1u);
  // At the box, the log also held the count line written just before it.
  EXPECT_EQ(user.Seen()[0].DetailsLog, paths + u"Fichiers copiés : 0\r\n");
}

TEST_F(UpdaterWindow, ARepeatedActivationStartsNoSecondRun) {
  TMessageBoxCloser user;
  TScriptedForm form([](TTestExec& exec) {
    exec.Shwmess(u"Attention : première boîte");
    exec.Shwmess(u"Attention : seconde boîte");
    exec.FormUpdater.Allowclose = true;
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  // Closing each box gave the window its activation back.
  EXPECT_EQ(user.Seen().size(), 2u);
  // Showing and activating again must not start another worker.
  form.View().Show();
  form.FormActivate();
  PumpFor(200);
  EXPECT_EQ(form.WorkersCreated, 1);
}

TEST_F(UpdaterWindow, TheStatusLineShowsEachTextAsItIs) {
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(u"La mise à jour est en cours ...");
    // "&" and "@" must be shown as typed, not read as anything special.
    exec.ChBottom(u"C:\\Kelvo & Co\\@kelvo.exe");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"C:\\Kelvo & Co\\@kelvo.exe");
  const int long_width = view.Bound(TControlId::LabelBottom, TBound::Width);
  form.SetStatusText(u"");
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"");
  // The label sizes itself to its text, so the empty text makes it narrower.
  EXPECT_LT(view.Bound(TControlId::LabelBottom, TBound::Width), long_width) << "the label sizes itself to its text";
  // Even when empty, the label keeps a height.
  EXPECT_GT(view.Bound(TControlId::LabelBottom, TBound::Height), 0);
}

TEST_F(UpdaterWindow, TheDetailsLogKeepsALongLogWholeWithItsNewestLineInView) {
  TScriptedForm form;
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
  ClickDetailsButton(view);
  // Beyond the edit control's default limit of 30,000 characters.
  const std::u16string line = u"Echange : C:\\Program Files\\Kelvo\\fichier_de_donnees.dat -> .old ";
  std::u16string expected;
  // Each line is 65 characters plus CRLF, 67 in all: 600 × 67 = 40,200 characters.
  for (int i = 0; i < 600; ++i) {
    form.AppendLogLine(line + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    expected += line + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\r\n";
  }
  form.AppendLogLine(u"Terminé ....\r\n");
  // A line that already ends in CRLF gets another one, which leaves an empty line.
  expected += u"Terminé ....\r\n\r\n";
  EXPECT_EQ(view.LogText().size(), expected.size());
  EXPECT_TRUE(view.LogText() == expected);
  EXPECT_TRUE(view.LastLogLineVisible());
}

TEST_F(UpdaterWindow, LayoutPropertiesAreSetByNameOnTheExistingWindow) {
  TScriptedForm form;
  TFormView& view = form.View();
  // Names are looked up regardless of case: "buttondetails" and "ButtonDetails" find the same
  // control.
  ASSERT_NE(form.FindComponent(u"buttondetails"), nullptr);
  // A name the window has no control for gives nullptr.
  EXPECT_EQ(form.FindComponent(u"PanelTop"), nullptr);
  EXPECT_EQ(form.FindComponent(u"FormUpdater"), nullptr) << "the window is the root, not one of its controls";
  // The window's own properties are set on the form itself.
  EXPECT_TRUE(form.SetProperty(u"Caption", TLayoutValue::String(u"Updating....")));
  EXPECT_TRUE(form.FindComponent(u"buttondetails")->SetProperty(u"caption", TLayoutValue::String(u">> Details")));
  EXPECT_EQ(view.Caption(TControlId::FormUpdater), u"Updating....");
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Details");
  // What the layout does not mention keeps its value.
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientWidth), 352);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''");

  EXPECT_TRUE(form.SetProperty(u"ClientHeight", TLayoutValue::Integer(100)));
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 100);
  EXPECT_TRUE(form.FindComponent(u"ButtonDetails")->SetProperty(u"Left", TLayoutValue::Integer(20)));
  EXPECT_EQ(view.Bound(TControlId::ButtonDetails, TBound::Left), 20);
  form.AppendLogLine(u"first");
  // ScrollBars takes an identifier; the log's text must survive the change.
  EXPECT_TRUE(form.FindComponent(u"MemoLog")->SetProperty(u"ScrollBars", TLayoutValue::Identifier(u"ssVertical")));
  EXPECT_EQ(view.ScrollBars(), TScrollStyle::ssVertical);
  EXPECT_EQ(view.LogText(), u"first\r\n") << "the log survives a change of scroll bars";
}

TEST_F(UpdaterWindow, ALayoutValueThatDoesNotSuitItsPropertyFailsAndChangesNothing) {
  TScriptedForm form;
  TFormView& view = form.View();
  // A property the component doesn't take gives false; the memo has no Caption.
  EXPECT_FALSE(form.SetProperty(u"Hint", TLayoutValue::String(u"x")));
  EXPECT_FALSE(form.FindComponent(u"MemoLog")->SetProperty(u"Caption", TLayoutValue::String(u"x")));
  struct TCase {
    const char16_t* Component;  // nullptr: the window
    const char16_t* Property;
    TLayoutValue Value;
  };
  // Each of these is a property the component takes, given a value of the wrong kind or an
  // identifier it doesn't know; each must throw EReadError.
  const TCase cases[] = {
      {nullptr, u"ClientHeight", TLayoutValue::String(u"x")},
      {nullptr, u"BorderStyle", TLayoutValue::Identifier(u"bsRound")},
      {nullptr, u"Font.Style", TLayoutValue::Set({u"fsBold", u"fsBlinking"})},
      {nullptr, u"Color", TLayoutValue::Identifier(u"clPaleGreen")},
      {u"ButtonDetails", u"OnClick", TLayoutValue::Identifier(u"FormCreate")},
      {u"LabelBottom", u"Caption", TLayoutValue::Integer(3)},
  };
  for (const TCase& c : cases) {
    TLayoutComponent* component = c.Component ? form.FindComponent(c.Component) : &form;
    EXPECT_THROW(component->SetProperty(c.Property, c.Value), EReadError) << ToUtf8(c.Property);
  }
  // No failed assignment changed the height or the status text.
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''");
}

TEST_F(UpdaterWindow, TakesItsLayoutAndMessagesFromTheEnglishModuleWhenTheSettingSaysUS) {
  // The language is loaded before the form is built, since the form reads it from the hive.
  hive_.Load(LanguageHive("US"));
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(MessageText(65154));
    exec.Log(MessageText(65152) + u"/opt/kelvo/]");
    exec.Log(MessageText(65153) + u"/home/ann/Downloads/]");
    exec.Log(MessageText(65147));
    exec.FormUpdater.Allowclose = true;
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
  EXPECT_EQ(view.Caption(TControlId::FormUpdater), u"Updating....") << "the module's layout, not message 65130";
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Details");
  // The run's texts differ from the built-in ones, so the status check below proves they came from
  // the module.
  EXPECT_NE(MessageText(65154), BuiltInTexts().Text(65154)) << "the run's texts come from the module";
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), MessageText(65154));
  // The module's layout leaves the client height at 60.
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  ClickDetailsButton(view);
  SaveScreenshot(view, "english");
}

TEST_F(UpdaterWindow, OnlyExactlyUSSwitchesTheLanguage) {
  // Lower case, a space on either side, empty and another code each keep the built-in French
  // texts.
  for (const char* setting : {"us", "US ", " US", "", "EN"}) {
    hive_.Load(LanguageHive(setting));
    TScriptedForm form;
    form.ShowAndStart();
    ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
    EXPECT_EQ(form.View().Caption(TControlId::FormUpdater), BuiltInTexts().Text(65130)) << "[" << setting << "]";
    EXPECT_EQ(form.View().Caption(TControlId::ButtonDetails), u">> Détails") << "[" << setting << "]";
  }
}

TEST_F(UpdaterWindow, ARepeatedActivationDoesNotApplyTheLanguageAgain) {
  hive_.Load(LanguageHive("US"));
  TScriptedForm form;
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  ASSERT_EQ(form.View().Caption(TControlId::ButtonDetails), u">> Details");
  // Changed after the first activation; a second activation must keep this caption rather than
  // bring back the module's.
  form.FindComponent(u"ButtonDetails")->SetProperty(u"Caption", TLayoutValue::String(u"changed since"));
  form.FormActivate();
  EXPECT_EQ(form.View().Caption(TControlId::ButtonDetails), u"changed since");
  EXPECT_EQ(form.WorkersCreated, 1);
}

namespace {

// Puts another file in the place of the language module built beside the test program,
// and the built one back afterwards.
class TReplacedLanguageModule {
public:
  explicit TReplacedLanguageModule(const std::string& bytes)
      : module_(ToFsPath(BuiltModule(u"update_window_tests.ENU"))), kept_(module_.string() + ".kept") {
    // The built module is set aside under kept_ before its name takes the given bytes.
    std::filesystem::rename(module_, kept_);
    WriteBytes(module_, bytes);
  }
  ~TReplacedLanguageModule() {
    SetResourceModule(ProgramModule());  // lets go of the file before it is replaced
    // The replacement is removed before the kept file gets its name back.
    std::filesystem::remove(module_);
    std::filesystem::rename(kept_, module_);
  }

private:
  std::filesystem::path module_, kept_;
};

}  // namespace

TEST_F(UpdaterWindow, ALanguageModuleWhoseLayoutCannotBeAppliedStillLetsTheRunGoOn) {
  hive_.Load(LanguageHive("US"));
  // The image's layout names PanelTop, a control this window doesn't have (FindComponent gives
  // nullptr for it).
  TReplacedLanguageModule damaged(TPeImageBuilder()
                                      .Message(65130, u"Updating Kelvo")
                                      .RawData(u"TFORMUPDATER", "object FormUpdater: TFormUpdater\n"
                                                                "  Caption = 'Half English'\n"
                                                                "  object PanelTop: TPanel\n"
                                                                "    Caption = 'x'\n"
                                                                "  end\n"
                                                                "end\n")
                                      .Build()
                                      .Bytes);
  TMessageBoxCloser user;
  TScriptedForm form([](TTestExec& exec) { exec.FormUpdater.Allowclose = true; });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); })) << "the update is not held up by the language";
  // The failed layout must not stop the run behind a message box.
  EXPECT_TRUE(user.Seen().empty()) << "no message box waits for the user";
  const std::u16string log = form.View().LogText();
  // The log names the control the layout could not find.
  EXPECT_NE(log.find(u"PanelTop"), std::u16string::npos) << ToUtf8(log);
  CloseAsTheUser(form.View());
  EXPECT_FALSE(form.View().Showing()) << "the window can be closed after the run";
}

TEST_F(UpdaterWindow, TheProgressBarTakesTheRestOfTheButtonsRowUnlessALayoutPlacesIt) {
  hive_.Load(LanguageHive("US"));
  struct TCase {
    const char* Name;
    const char* Controls;  // the module layout's controls
    int Left, Top, Width, Height;
  } cases[] = {
      {"the built-in place, from the button's", "", 81, 32, 267, 25},
      {"a wider button moves it",
       "  object ButtonDetails: TButton\n    Left = 8\n    Top = 30\n    Width = 100\n    Height = 24\n  end\n", 116,
       30, 228, 24},
      {"a layout that names it places it",
       "  object ProgressFiles: TProgressBar\n    Left = 90\n    Top = 36\n    Width = 200\n    Height = 16\n"
       "    TabOrder = 2\n  end\n",
       90, 36, 200, 16},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReplacedLanguageModule module(
        TPeImageBuilder()
            .RawData(u"TFORMUPDATER", std::string("object FormUpdater: TFormUpdater\n") + c.Controls + "end\n")
            .Build()
            .Bytes);
    TScriptedForm form([](TTestExec& exec) { exec.FormUpdater.Allowclose = true; });
    TFormView& view = form.View();
    form.ShowAndStart();
    ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
    EXPECT_EQ(view.Bound(TControlId::ProgressFiles, TBound::Left), c.Left);
    EXPECT_EQ(view.Bound(TControlId::ProgressFiles, TBound::Top), c.Top);
    EXPECT_EQ(view.Bound(TControlId::ProgressFiles, TBound::Width), c.Width);
    EXPECT_EQ(view.Bound(TControlId::ProgressFiles, TBound::Height), c.Height);
    // The bar stays hidden until a run hands over file progress.
    EXPECT_FALSE(view.Visible(TControlId::ProgressFiles)) << "hidden outside the file phases";
    EXPECT_TRUE(form.FindComponent(u"progressfiles")) << "named like the other controls";
  }
}

TEST_F(UpdaterWindow, TheProgressBarShowsEveryShareOfTheWholeAsIsAndHidesWhenNoFilePhaseIsOn) {
  TScriptedForm form;
  TFormView& view = form.View();
  // 2^30 bytes.
  constexpr int64_t kGiB = int64_t{1} << 30;
  struct TCase {
    TFileProgress Progress;
    double Share;
  } cases[] = {
      {{TFilePhase::Staging, 1234, 5000}, 1234.0 / 5000},
      {{TFilePhase::Staging, 5 * kGiB, 6 * kGiB}, 5.0 / 6},  // beyond what the bar counts in
      {{TFilePhase::Commit, 0, 0}, 1.0},                     // nothing to do is done
      {{TFilePhase::Rollback, 3, 7}, 3.0 / 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Progress.Total);
    form.ShowFileProgress(c.Progress);
    EXPECT_TRUE(view.Visible(TControlId::ProgressFiles));
    ASSERT_GT(view.ProgressMaximum(), 0);
    // The share is compared, not raw values, since a total beyond the bar's range is scaled down.
    EXPECT_NEAR(static_cast<double>(view.ProgressPosition()) / view.ProgressMaximum(), c.Share, 1e-6);
  }
  // A default-made progress hides the bar.
  form.ShowFileProgress({});
  EXPECT_FALSE(view.Visible(TControlId::ProgressFiles));
}
