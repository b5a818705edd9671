#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "lang/messages.h"
#include "support/map_text_source.h"

TEST(Messages, BuiltInTextsKeepTheirBlanksAccentsAndQuotes) {
  struct Case {
    TMessageNumber number;
    const char16_t* text;
  } cases[] = {
      {65120, u"Ajouté (origine) : "},
      {65122, u" Pb général -> "},
      {65125, u"Ne peut copier :"},
      {65126, u"Erreur dans \"LoadFilesToReplace\" -> "},
      {65130, u"Mise à Jour de KELVO (Updater v 30/12/17)"},
      {65137, u" va demarrer..."},
      {65142, u" a échoué.."},
      {65146, u"Application \"%s\" terminée"},
      {65149, u"Redémarre -> \"%s\""},
      {65152, u"Chemin de destination: ["},
      {65162, u" en "},
      {65172, u"The .exe file is invalid (non-Microsoft Win32® .exe or error in .exe image)."},
      {65182, u"UNKNOW ERROR"},
      {65183, u"Chemin non trouvé dans la base de registres (%s) !"},
      {65187, u"Ligne trop longue, ignorée : "},
      {65188, u"Base de registres illisible : %s (ligne %d)"},
      {65189, u"Une autre mise à jour est déjà en cours pour : "},
      {65191, u"Signature refusée (éditeur différent ou fichier modifié) : "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageText(c.number), c.text) << c.number;
}

TEST(Messages, TheCatalogueHoldsExactlyItsNumbers) {
  int held = 0;
  for (int n = 65000; n <= 65535; ++n)
    if (!BuiltInTexts().Text(static_cast<TMessageNumber>(n)).empty())
      ++held;
  // 65120..65167 and 65169..65183, the two path-safety texts 65184 and 65185, the
  // release's outcome texts 65186 and 65190, 65189 for an installation that another
  // run is updating, the bad-input texts 65187 and 65188, and 65191 for a program that
  // the installation's publisher did not sign.
  EXPECT_EQ(held, 63 + 2 + 3 + 2 + 1);
  EXPECT_EQ(MessageText(65168), u"");
  EXPECT_EQ(MessageText(0), u"");
  // Same defaults, distinct numbers.
  EXPECT_EQ(MessageText(65163), MessageText(65165));
  EXPECT_EQ(MessageText(65136), MessageText(65166));
}

TEST(Messages, CompositionIsPlainConcatenation) {
  EXPECT_EQ(MessageText(65155) + u"C:\\App\\a.dll", u"Effacé : C:\\App\\a.dll");
  EXPECT_EQ(MessageText(65141) + u"C:\\a" + MessageText(65142), u"Effacement de C:\\a a échoué..");
}

TEST(FormatText, FillsPlaceholdersLeftToRight) {
  EXPECT_EQ(FormatText(MessageText(65149), {std::u16string(u"C:\\App\\kelvo.exe")}),
            u"Redémarre -> \"C:\\App\\kelvo.exe\"");
  EXPECT_EQ(FormatText(MessageText(65183), {std::u16string(u"ExecPath")}),
            u"Chemin non trouvé dans la base de registres (ExecPath) !");
  EXPECT_EQ(FormatText(u"La taille (%d/%d) du fichier (%s)", {-5LL, 8589934592LL, std::u16string(u"a.dll")}),
            u"La taille (-5/8589934592) du fichier (a.dll)");
  // Directives beyond the arguments, and other "%" signs, stay as they are.
  EXPECT_EQ(FormatText(u"100% %s %s %x", {std::u16string(u"a")}), u"100% a %s %x");
}

// Installing a source is for the life of the program; this test restores the built-in
// one at its end so that other suites see the defaults.
TEST(Messages, LookupsFromTwoThreadsWhileTheSourceIsSwitched) {
  TScopedTexts restore;
  auto english = std::make_shared<TMapTextSource>(std::map<TMessageNumber, std::u16string>{{65144, u"Erased..."}});
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  auto reader = [&] {
    while (!stop) {
      std::u16string text = MessageText(65144);
      if (text != u"Effacé..." && text != u"Erased...")
        ++bad;
    }
  };
  std::thread a(reader), b(reader);
  for (int i = 0; i < 2000; ++i)
    SetActiveTextSource(i % 2 ? english : std::make_shared<TMapTextSource>(std::map<TMessageNumber, std::u16string>{
                                                     {65144, u"Effacé..."}}));
  SetActiveTextSource(english);
  stop = true;
  a.join();
  b.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(MessageText(65144), u"Erased...");
  EXPECT_EQ(MessageText(65150), u"") << "a number the module lacks gives the empty text";
}
