/*
 * Tests finding, loading and installing a language resource module beside the updater. They cover
 * the candidate file names built from the updater's path and a language abbreviation, and the
 * table that maps locale ids to those abbreviations. They check that installing a module changes
 * the process-wide current resource module that MessageText reads, and that open windows re-read
 * their layouts from it. Modules are either the built English module copied into a temporary
 * folder or small images made with TPeImageBuilder. Recording window doubles log which properties
 * a layout set and in which order, so tests can tell what was re-read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lang/component_resource.h"
#include "lang/language_module.h"
#include "platform/locale.h"
#include "platform/path.h"
#include "support/built_modules.h"
#include "support/pe_image_builder.h"
#include "support/recording_form.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Installing a module is for the life of the program; each test gives the program its own
// texts and layouts back.
class LanguageModule : public testing::Test {
protected:
  // TearDown runs after each test even when an assertion failed, so a module installed by a
  // failing test never carries its texts into the next one.
  void TearDown() override { SetResourceModule(ProgramModule()); }

  // An updater at dir/update.exe, with the English module copied in as `module_name`.
  std::u16string UpdaterBeside(const std::u16string& module_name) {
    // Only the folder and the stem of the returned path matter: update.exe itself is never
    // created, yet loading succeeds because the module is looked up beside it.
    fs::copy_file(ToFsPath(BuiltModule(u"update.ENU")), ToFsPath(dir_.File(module_name)));
    return dir_.File(u"update.exe");
  }

  // Each test gets a fresh temporary folder, so modules copied by one test are never found by
  // another.
  TTempDir dir_;
};

}  // namespace

// The cases show the rules. The last extension in the final path component is replaced, and a name
// with no dot gets one appended ("update" becomes "update.ENU"). A trailing dot counts as an empty
// extension. "update.old.exe" keeps ".old". Both separators end a component. The full abbreviation
// is tried first, then its first two letters; a two-letter abbreviation gives one name and an
// empty one gives none.
TEST(LanguageModuleFileNames, SearchTheExtensionOnlyInTheFileName) {
  struct Case {
    std::u16string own_path;
    std::u16string abbreviation;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"C:\\Kelvo\\update.exe", u"ENU", {u"C:\\Kelvo\\update.ENU", u"C:\\Kelvo\\update.EN"}},
      {u"C:\\My.Tools\\update", u"ENU", {u"C:\\My.Tools\\update.ENU", u"C:\\My.Tools\\update.EN"}},
      {u"/opt/kelvo/update", u"ENU", {u"/opt/kelvo/update.ENU", u"/opt/kelvo/update.EN"}},
      {u"/opt/kelvo.d/update", u"DEU", {u"/opt/kelvo.d/update.DEU", u"/opt/kelvo.d/update.DE"}},
      {u"C:/My.Tools\\update.exe", u"FRA", {u"C:/My.Tools\\update.FRA", u"C:/My.Tools\\update.FR"}},
      {u"C:\\Kelvo\\update.old.exe", u"ENU", {u"C:\\Kelvo\\update.old.ENU", u"C:\\Kelvo\\update.old.EN"}},
      {u"C:\\Kelvo\\update.", u"ENU", {u"C:\\Kelvo\\update.ENU", u"C:\\Kelvo\\update.EN"}},
      {u"C:\\Kelvo\\update.exe", u"EN", {u"C:\\Kelvo\\update.EN"}},
      {u"C:\\Kelvo\\update.exe", u"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguageModuleFileNames(c.own_path, c.abbreviation), c.names) << ToFsPath(c.own_path).string();
}

// 0x10407 equals 1031 (0x407) in its low 16 bits, so it yields the same name: the sort order above
// those bits does not change the abbreviation.
TEST(AbbreviatedLanguageName, GivesTheSystemsNames) {
  struct Case {
    TLocaleId locale;
    std::u16string name;
  } cases[] = {
      {1033, u"ENU"}, {2057, u"ENG"}, {1036, u"FRA"}, {1031, u"DEU"},
      {0x10407, u"DEU"},  // German with another sort order
      {0x2BFF, u""},      // no such language
  };
  // The second loop makes every entry of the table map back to its own name, so the table and the
  // lookup cannot drift apart.
  for (const Case& c : cases)
    EXPECT_EQ(AbbreviatedLanguageName(c.locale), c.name) << c.locale;
  // The table the POSIX build answers from holds the system's own names.
  for (const TLanguageAbbreviation& known : CommonLanguageAbbreviations())
    EXPECT_EQ(AbbreviatedLanguageName(known.Language), known.Name) << known.Language;
}

// Both the three-letter and the two-letter file names load; after the load the module is the
// current one and message 65144 comes from it.
TEST_F(LanguageModule, IsFoundBesideTheUpdaterUnderEitherName) {
  for (const char16_t* name : {u"update.ENU", u"update.EN"}) {
    TTempDir dir;
    fs::copy_file(ToFsPath(BuiltModule(u"update.ENU")), dir.path() / ToFsPath(name));
    auto module = LoadLanguageModuleFor(dir.File(u"update.exe"), 1033);
    ASSERT_TRUE(module) << ToFsPath(name).string();
    EXPECT_EQ(CurrentResourceModule(), module);
    EXPECT_EQ(MessageText(65144), u"Deleted...");
    // The fixture's TearDown runs only once, after the whole loop, so the program module is
    // reinstated here before the next name is tried.
    SetResourceModule(ProgramModule());
  }
}

// The updater path "My.Tools/update" has no extension; cutting at the first dot of the whole path
// would look for "My.ENU" one folder up, which this test plants as a trap.
TEST_F(LanguageModule, AFolderWithADotIsNotMistakenForTheExtension) {
  fs::create_directory(dir_.path() / "My.Tools");
  fs::copy_file(ToFsPath(BuiltModule(u"update.ENU")), dir_.path() / "My.ENU");
  const std::u16string updater = dir_.File(u"My.Tools") + PathSeparator() + u"update";
  EXPECT_FALSE(LoadLanguageModuleFor(updater, 1033)) << "My.ENU lies outside the updater's folder";
  // The failed load leaves the program's built-in French text in place.
  EXPECT_EQ(MessageText(65144), u"Effacé...");

  fs::copy_file(ToFsPath(BuiltModule(u"update.ENU")), dir_.path() / "My.Tools" / "update.ENU");
  EXPECT_TRUE(LoadLanguageModuleFor(updater, 1033));
  EXPECT_EQ(MessageText(65144), u"Deleted...");
}

// The update.ENU planted here is plain text, so loading it fails and returns false without
// throwing, like a missing file.
TEST_F(LanguageModule, WithoutAModuleNothingChanges) {
  auto form = MakeUpdaterWindowDouble();
  WriteBytes(dir_.path() / "update.ENU", "not a module at all");
  struct Case {
    std::u16string own_path;
    TLocaleId locale;
  } cases[] = {
      {dir_.File(u"update.exe"), 2057},  // no update.ENG, update.EN
      {dir_.File(u"update.exe"), 1033},  // update.ENU is no module, no update.EN
      {dir_.File(u"update.exe"), 0x2BFF},
  };
  // For each case nothing is installed, the built-in title stays and the window double records no
  // property set.
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadLanguageModuleFor(c.own_path, c.locale)) << c.locale;
    EXPECT_EQ(CurrentResourceModule(), ProgramModule());
    EXPECT_EQ(MessageText(65130), u"Mise à Jour de KELVO (Updater v 30/12/17)");
    EXPECT_TRUE(form->Self().SetOrder.empty()) << "no window is re-read";
  }
  // Beside the test program there is no module of its name.
  EXPECT_FALSE(LoadLanguageModule(TLocaleId{1033}));
  EXPECT_FALSE(LoadLanguageModule(TLanguageId{1033}));
  EXPECT_EQ(CurrentResourceModule(), ProgramModule());
}

// Two reader threads call MessageText without pause while the main thread installs the module;
// every text they get must be one of the two complete versions, which the odd counter checks.
TEST_F(LanguageModule, LookupsFromTwoThreadsBeforeAndAfterInstallation) {
  std::u16string updater = UpdaterBeside(u"update.ENU");
  EXPECT_EQ(MessageText(65144), u"Effacé...");
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0}, english{0};
  auto reader = [&] {
    while (!stop) {
      std::u16string text = MessageText(65144);
      if (text == u"Deleted...")
        ++english;
      else if (text != u"Effacé...")
        ++odd;
    }
  };
  std::thread a(reader), b(reader);
  ASSERT_TRUE(LoadLanguageModuleFor(updater, 1033));
  // The readers must have seen the English text at least twice in total before they stop, so the
  // switch is shown to reach other threads and not only the installing one.
  while (english < 2)
    std::this_thread::yield();
  stop = true;
  a.join();
  b.join();
  EXPECT_EQ(odd, 0);
  EXPECT_EQ(MessageText(65144), u"Deleted...");
  // The window title text switches with the same installation, not only message 65144.
  EXPECT_EQ(MessageText(65130), u"KELVO Update (Updater v 30/12/17)");
}

// Installation re-reads the layout of each open window the module holds a layout for; the other
// form has none and records no set.
TEST_F(LanguageModule, OpenWindowsTakeTheModulesLayout) {
  auto updater_window = MakeUpdaterWindowDouble();
  TRecordingForm other({u"TFormOther", u"TForm"}, {{u"Caption", TLayoutValue::TKind::String}});
  updater_window->Control(u"MemoLog").Values.insert_or_assign(u"Height", Int(245));

  ASSERT_TRUE(LoadLanguageModuleFor(UpdaterBeside(u"update.ENU"), 1033));
  EXPECT_EQ(updater_window->Self().Values.at(u"Caption"), Str(u"Updating...."));
  EXPECT_EQ(updater_window->Control(u"ButtonDetails").Values.at(u"Caption"), Str(u">> Details"));
  EXPECT_TRUE(other.Self().SetOrder.empty()) << "the module has no layout for TFormOther";
}

// The module holds one message and a layout that renames only one button, so the test shows what
// happens to everything else.
TEST_F(LanguageModule, WhatTheModuleDoesNotHoldKeepsOrEmpties) {
  // A module with one text and a layout that only renames the button.
  WriteBytes(dir_.path() / "update.ENU",
             TPeImageBuilder()
                 .Message(65144, u"Deleted...")
                 .RawData(u"TFormUpdater",
                          "object FormUpdater: TFormUpdater\n"
                          "  object ButtonDetails: TButton\n"
                          "    Caption = '>> More'\n"
                          "  end\n"
                          "end\n")
                 .Build()
                 .Bytes);
  auto form = MakeUpdaterWindowDouble();
  // The form first reads the built-in layout, so its properties hold built-in values before the
  // module arrives.
  ASSERT_TRUE(ReadComponentResource(u"TFORMUPDATER", nullptr, *form));
  ASSERT_TRUE(LoadLanguageModuleFor(dir_.File(u"update.exe"), 1033));

  EXPECT_EQ(MessageText(65144), u"Deleted...");
  // A message the installed module lacks reads as empty, even though the program's own module has
  // it.
  EXPECT_EQ(MessageText(65150), u"") << "no fall-back to the built-in text";
  EXPECT_EQ(MessageText(65150) + u"[LocalFiles]", u"[LocalFiles]");
  EXPECT_EQ(form->Control(u"ButtonDetails").Values.at(u"Caption"), Str(u">> More"));
  // Layout properties the module does not mention keep the values read before: the built-in
  // caption and the MemoLog height of 149.
  EXPECT_EQ(form->Self().Values.at(u"Caption"), Str(u"Mise à jour...."));
  EXPECT_EQ(form->Control(u"MemoLog").Values.at(u"Height"), Int(149));
}

// The layout names ButtonHelp, which the window double lacks, so re-reading the window throws
// EReadError out of LoadLanguageModuleFor.
TEST_F(LanguageModule, ALayoutNamingAControlTheWindowLacksFailsToTheCaller) {
  WriteBytes(dir_.path() / "update.ENU",
             TPeImageBuilder()
                 .Message(65144, u"Deleted...")
                 .RawData(u"TFormUpdater", "object FormUpdater: TFormUpdater\n  object ButtonHelp: TButton\n  end\nend\n")
                 .Build()
                 .Bytes);
  auto form = MakeUpdaterWindowDouble();
  try {
    LoadLanguageModuleFor(dir_.File(u"update.exe"), 1033);
    ADD_FAILURE() << "the layout was applied";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Layout line 2: the window has no control \"ButtonHelp\"");
  }
  // The throw comes after installation, so the new texts stay in effect even though a window
  // failed.
  EXPECT_NE(CurrentResourceModule(), ProgramModule()) << "the module is installed before the windows are re-read";
  EXPECT_EQ(MessageText(65144), u"Deleted...");
}

TEST_F(LanguageModule, ASecondInstallationReleasesTheFirst) {
  fs::create_directory(dir_.path() / "first");
  fs::create_directory(dir_.path() / "second");
  fs::copy_file(ToFsPath(BuiltModule(u"update.ENU")), dir_.path() / "first" / "update.ENU");
  // The second module holds only a different text for message 65144, so which module is current
  // can be seen from that one message.
  WriteBytes(dir_.path() / "second" / "update.ENU", TPeImageBuilder().Message(65144, u"Removed...").Build().Bytes);

  std::weak_ptr<const TResourceModule> first = LoadLanguageModuleFor(dir_.File(u"first") + PathSeparator() + u"update", 1033);
  ASSERT_FALSE(first.expired());
  EXPECT_EQ(MessageText(65144), u"Deleted...");
  ASSERT_TRUE(LoadLanguageModuleFor(dir_.File(u"second") + PathSeparator() + u"update", 1033));
  // Once the second module is installed nothing keeps the first alive, so the weak pointer
  // expires.
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(MessageText(65144), u"Removed...");
  // Released for real: the system no longer holds the file.
  std::error_code error;
  // fs::remove with an error_code returns false rather than throwing, so a file still held open by
  // the system makes this expectation fail and prints the system's reason.
  EXPECT_TRUE(fs::remove(dir_.path() / "first" / "update.ENU", error)) << error.message();
}

// The form's class chain is TFormChild, TFormBase, TForm, TComponent. With TForm as root, ancestor
// layouts below the root apply first, from the farthest: TFormBase sets Caption and Left, then
// TFormChild sets Caption. TForm's own Top is never applied, so the root itself is excluded. With
// TFormBase as root, only TFormChild's Caption applies.
TEST_F(LanguageModule, AncestorLayoutsComeFirstAndStopAtTheRootAncestor) {
  WriteBytes(dir_.path() / "update.ENU",
             TPeImageBuilder()
                 .RawData(u"TForm", "object F: TForm\n  Top = 5\nend\n")
                 .RawData(u"TFormBase", "object F: TFormBase\n  Caption = 'base'\n  Left = 1\nend\n")
                 .RawData(u"TFormChild", "object F: TFormChild\n  Caption = 'child'\nend\n")
                 .Build()
                 .Bytes);
  using TKind = TLayoutValue::TKind;
  TRecordingForm form({u"TFormChild", u"TFormBase", u"TForm", u"TComponent"},
                      {{u"Caption", TKind::String}, {u"Left", TKind::Integer}, {u"Top", TKind::Integer}});
  ASSERT_TRUE(SetResourceModule(LoadResourceModule(dir_.File(u"update.ENU"))));

  EXPECT_TRUE(ReloadInheritedComponent(form, u"TForm"));
  EXPECT_EQ(form.Self().SetOrder, (std::vector<std::u16string>{u"Caption", u"Left", u"Caption"}));
  EXPECT_EQ(form.Self().Values.at(u"Caption"), Str(u"child"));

  form.Self().SetOrder.clear();
  EXPECT_TRUE(ReloadInheritedComponent(form, u"TFormBase"));
  EXPECT_EQ(form.Self().SetOrder, std::vector<std::u16string>{u"Caption"});

  TRecordingForm bare({u"TFormBare", u"TForm"}, {});
  // A form with no layout of its own class in the module returns false.
  EXPECT_FALSE(ReloadInheritedComponent(bare, u"TForm"));
}
