#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "app/application.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/text.h"
#include "window_fixture.h"

namespace {

constexpr char16_t kErrorStatus[] = u"Erreur : Chemin non trouvé dans la base de registres (ExecPath) !";

// A run that reports and then waits until the test lets it end.
struct TGate {
  std::atomic<bool> Reached{false};
  std::atomic<bool> Open{false};
  void Wait() {
    Reached = true;
    while (!Open)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

}  // namespace

TEST(UpdaterWindow, IsCreatedFoldedWithTheStatusLineAndTheDetailsButton) {
  TScriptedForm form;
  TFormView& view = form.View();
  EXPECT_EQ(view.Caption(TControlId::FormUpdater), MessageText(65130));
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''");
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Détails");
  EXPECT_FALSE(form.Allowclose);

  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientWidth), 352);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  // The details log starts where the client area ends: folded, it is not seen.
  EXPECT_EQ(view.Bound(TControlId::MemoLog, TBound::Top), 60);
  EXPECT_EQ(view.Bound(TControlId::ButtonDetails, TBound::Top), 32);
  EXPECT_EQ(view.Bound(TControlId::LabelBottom, TBound::Left), 9);
  EXPECT_EQ(view.Bound(TControlId::LabelBottom, TBound::Top), 10);
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''") << "nothing was reported yet";
  SaveScreenshot(view, "folded");
}

TEST(UpdaterWindow, IsCentredOnTheScreen) {
  TScriptedForm form;
  form.ShowAndStart();
  TFormView& view = form.View();
  const int left = view.Bound(TControlId::FormUpdater, TBound::Left);
  const int width = view.Bound(TControlId::FormUpdater, TBound::Width);
  EXPECT_NE(left, 379) << "the designed place gives way to the centre";
  EXPECT_NEAR(left + width / 2, ScreenWidth() / 2, 4);
}

TEST(UpdaterWindow, TheDetailsButtonUnfoldsTheWholeWindowTo245PixelsOnceAndForAll) {
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(u"La mise à jour est en cours ...");
    for (int i = 1; i <= 40; ++i)
      exec.Log(u"Ligne de détail numéro " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
               u" d'un journal assez long pour montrer la barre de défilement");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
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
#ifdef _WIN32
  EXPECT_TRUE(HorizontalScrollBarShown(view));
#endif
  EXPECT_TRUE(view.LastLogLineVisible());
  SaveScreenshot(view, "unfolded");

  ClickDetailsButton(view);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::Height), 245);
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Détails");
}

TEST(UpdaterWindow, EveryCloseIsRefusedWhileTheRunWaitsAndAllowedAfterItsClosingSteps) {
  TGate waiting;
  TScriptedForm form([&](TTestExec& exec) {
    exec.ChBottom(MessageText(65157));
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

  waiting.Open = true;
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  EXPECT_TRUE(view.Showing()) << "the run did not ask the window to close itself";
  CloseAsTheUser(view);
  EXPECT_FALSE(view.Showing());
}

TEST(UpdaterWindow, ClosesItselfWhenTheRunRestartedTheMainApplication) {
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(u"l'application : /opt/kelvo/kelvo.exe va demarrer...");
    exec.FormUpdater.Allowclose = true;
    exec.FormUpdater.Close_this_app = true;
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  EXPECT_FALSE(form.View().Showing());
}

TEST(UpdaterWindow, StaysOpenWithTheErrorAfterAFailedRun) {
  TMessageBoxCloser user;
  TScriptedForm form([](TTestExec& exec) {
    exec.FormUpdater.Allowclose = true;
    exec.Log(MessageText(65132) + u"0");
    exec.ChBottom(std::u16string(kErrorStatus).substr(0, 57) + u"...");
    exec.Shwmess(u"Chemin non trouvé dans la base de registres (ExecPath) !");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  PumpFor(200);
  EXPECT_TRUE(form.View().Showing());
  EXPECT_EQ(form.View().Caption(TControlId::LabelBottom).substr(0, 9), u"Erreur : ");
  ASSERT_EQ(user.Seen().size(), 1u);
  EXPECT_EQ(user.Seen()[0].Title, u"KELVO Updater application");
  EXPECT_NE(std::find(user.Seen()[0].Texts.begin(), user.Seen()[0].Texts.end(),
                      u"Chemin non trouvé dans la base de registres (ExecPath) !"),
            user.Seen()[0].Texts.end());
}

TEST(UpdaterWindow, ARepeatedActivationStartsNoSecondRun) {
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
  form.View().Show();
  form.FormActivate();
  PumpFor(200);
  EXPECT_EQ(form.WorkersCreated, 1);
}

TEST(UpdaterWindow, TheStatusLineShowsEachTextAsItIs) {
  TScriptedForm form([](TTestExec& exec) {
    exec.ChBottom(u"La mise à jour est en cours ...");
    exec.ChBottom(u"C:\\Kelvo & Co\\@kelvo.exe");
  });
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"C:\\Kelvo & Co\\@kelvo.exe");
  const int long_width = view.Bound(TControlId::LabelBottom, TBound::Width);
  form.SetStatusText(u"");
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"");
  EXPECT_LT(view.Bound(TControlId::LabelBottom, TBound::Width), long_width) << "the label sizes itself to its text";
  EXPECT_GT(view.Bound(TControlId::LabelBottom, TBound::Height), 0);
}

TEST(UpdaterWindow, TheDetailsLogKeepsALongLogWholeWithItsNewestLineInView) {
  TScriptedForm form;
  form.ShowAndStart();
  ASSERT_TRUE(PumpUntil([&] { return form.RunEnded(); }));
  TFormView& view = form.View();
  ClickDetailsButton(view);
  // Beyond the edit control's default limit of 30,000 characters.
  const std::u16string line = u"Echange : C:\\Program Files\\Kelvo\\fichier_de_donnees.dat -> .old ";
  std::u16string expected;
  for (int i = 0; i < 600; ++i) {
    form.AppendLogLine(line + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    expected += line + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\r\n";
  }
  form.AppendLogLine(u"Terminé ....\r\n");
  expected += u"Terminé ....\r\n\r\n";
  EXPECT_EQ(view.LogText().size(), expected.size());
  EXPECT_TRUE(view.LogText() == expected);
  EXPECT_TRUE(view.LastLogLineVisible());
}

TEST(UpdaterWindow, LayoutPropertiesAreSetByNameOnTheExistingWindow) {
  TScriptedForm form;
  TFormLayoutTarget& layout = form.Layout();
  TFormView& view = form.View();
  layout.SetProperty(u"FormUpdater", u"Caption", std::u16string(u"Updating...."));
  layout.SetProperty(u"buttondetails", u"caption", std::u16string(u">> Details"));
  layout.SetProperty(u"MemoLog", u"Lines.Strings", TLayoutStrings{{u"first", u"second"}});
  EXPECT_EQ(view.Caption(TControlId::FormUpdater), u"Updating....");
  EXPECT_EQ(view.Caption(TControlId::ButtonDetails), u">> Details");
  EXPECT_EQ(view.LogText(), u"first\r\nsecond\r\n");
  // What the layout does not mention keeps its value.
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientWidth), 352);
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  EXPECT_EQ(view.Caption(TControlId::LabelBottom), u"''");

  layout.SetProperty(u"FormUpdater", u"ClientHeight", int64_t{100});
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 100);
  layout.SetProperty(u"ButtonDetails", u"Left", int64_t{20});
  EXPECT_EQ(view.Bound(TControlId::ButtonDetails, TBound::Left), 20);
  layout.SetProperty(u"MemoLog", u"ScrollBars", TLayoutIdent{u"ssVertical"});
  EXPECT_EQ(view.ScrollBars(), TScrollStyle::ssVertical);
  EXPECT_EQ(view.LogText(), u"first\r\nsecond\r\n") << "the log survives a change of scroll bars";
}

TEST(UpdaterWindow, ALayoutNamingWhatTheWindowLacksFailsAndChangesNothing) {
  TScriptedForm form;
  TFormLayoutTarget& layout = form.Layout();
  TFormView& view = form.View();
  struct TCase {
    const char16_t* Component;
    const char16_t* Property;
    TLayoutValue Value;
    const char16_t* Message;
  };
  const TCase cases[] = {
      {u"PanelTop", u"Caption", std::u16string(u"x"),
       u"Error reading PanelTop.Caption: Component PanelTop does not exist"},
      {u"FormUpdater", u"Hint", std::u16string(u"x"), u"Error reading FormUpdater.Hint: Property Hint does not exist"},
      {u"MemoLog", u"Caption", std::u16string(u"x"), u"Error reading MemoLog.Caption: Property Caption does not exist"},
      {u"FormUpdater", u"ClientHeight", std::u16string(u"x"),
       u"Error reading FormUpdater.ClientHeight: Invalid property value"},
      {u"FormUpdater", u"BorderStyle", TLayoutIdent{u"bsRound"},
       u"Error reading FormUpdater.BorderStyle: Invalid property value"},
      {u"ButtonDetails", u"OnClick", TLayoutIdent{u"FormCreate"},
       u"Error reading ButtonDetails.OnClick: Invalid property value"},
      {u"FormUpdater", u"Font.Style", TLayoutSet{{u"fsBold", u"fsBlinking"}},
       u"Error reading FormUpdater.Font.Style: Invalid property value"},
  };
  for (const TCase& c : cases) {
    try {
      layout.SetProperty(c.Component, c.Property, c.Value);
      ADD_FAILURE() << "no failure for " << ToUtf8(c.Property);
    } catch (const Exception& failure) {
      EXPECT_EQ(failure.Message(), c.Message);
    }
  }
  EXPECT_FALSE(layout.HasComponent(u"PanelTop"));
  EXPECT_TRUE(layout.HasComponent(u"labelbottom"));
  EXPECT_EQ(view.Bound(TControlId::FormUpdater, TBound::ClientHeight), 60);
  EXPECT_EQ(view.Caption(TControlId::FormUpdater), MessageText(65130));
}
