// The updater's settings read from the real hive, from the shared .reg fixtures.
#include <gtest/gtest.h>

#include "base/text.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"
#include "support/test_hive.h"

namespace {

// Each case loads its fixture into the real hive, reads one setting, and checks both the result
// and the value.
TEST(UpdaterSettings, FoldersAndLanguageReadAsTheMainApplicationWroteThem) {
  struct Case {
    const char* Fixture;
    const TUpdaterSetting* Setting;
    bool Result;
    std::u16string Value;
  } cases[] = {
      {"updater_settings.reg", &kExecPath, true, u"C:\\Program Files\\Kelvo\\"},
      {"updater_settings.reg", &kFilesPath, true, u"C:\\Users\\Ann\\Kelvo\\Downloads\\"},
      // Written without quotes: the drive letter and the closing backslash go.
      {"updater_settings.reg", &kKelvo64ExePath, true, u":\\Program Files\\Kelvo_v11"},
      {"updater_settings.reg", &kAscomExePath, true, u""},
      // Read as stored; only the exact "US" selects English.
      {"updater_settings.reg", &kLangSelected, true, u"us"},
      {"empty_settings.reg", &kExecPath, true, u""},
      {"empty_settings.reg", &kFilesPath, true, u""},
      {"empty_settings.reg", &kKelvo64ExePath, false, u""},
      {"empty_settings.reg", &kAscomExePath, false, u""},
      {"empty_settings.reg", &kLangSelected, true, u"US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Fixture) + " " + ToUtf8(c.Setting->Name));
    // Scoped to one iteration, so each destructor deletes the keys before the next case loads.
    TTestHive hive(HiveFixture(c.Fixture));
    TDatabaseRegistry store;
    // The "left over" value shows that a read overwrites its output even when it fails, as in the
    // empty fixture's false cases.
    std::u16string value = u"left over";
    EXPECT_EQ(ReadSetting(store, *c.Setting, value), c.Result);
    EXPECT_EQ(value, c.Value);
  }
}

TEST(UpdaterSettings, WithoutTheProductKeyEveryReadFailsWithTheDefault) {
  // A header-only text imports nothing, and Load has already deleted the product keys.
  TTestHive hive("Windows Registry Editor Version 5.00\n");
  TDatabaseRegistry store;
  for (const TUpdaterSetting* setting : {&kExecPath, &kFilesPath, &kKelvo64ExePath, &kAscomExePath, &kLangSelected}) {
    std::u16string value = u"left over";
    EXPECT_FALSE(ReadSetting(store, *setting, value));
    EXPECT_EQ(value, u"");
    // The message names the product key followed by the setting's own Path.
    EXPECT_EQ(store.ErrorMessage,
              u"Registry Read Error : Key \\Software\\Kelvo" + std::u16string(setting->Path) + u" not found!");
  }
  // A missing size reads as -1.
  EXPECT_EQ(ReadExpectedSize(store, u"kelvo.exe"), -1);
}

TEST(UpdaterSettings, ExpectedSizesMatchTheBareFileNameWithoutRegardToCase) {
  // The names match without regard to case, accented letters included. A name with a folder part,
  // one lacking its extension, or one whose value is not decimal gives -1, and 5000000000 needs
  // more than 32 bits.
  TTestHive hive(HiveFixture("updater_settings.reg"));
  struct Case {
    std::u16string Name;
    int64_t Size;
  } cases[] = {
      {u"kelvo.exe", 1234567},
      {u"KELVO.EXE", 1234567},
      {u"élan.dll", 42},
      {u"ÉLAN.DLL", 42},
      {u"empty.dat", 0},
      {u"huge.bin", 5000000000},
      {u"readme.txt", -1},  // not decimal text
      {u"missing.bin", -1},
      {u"kelvo", -1},
      {u"files\\kelvo.exe", -1},
  };
  // One store serves every case, since nothing is written between reads.
  TDatabaseRegistry store;
  for (const Case& c : cases)
    EXPECT_EQ(ReadExpectedSize(store, c.Name), c.Size) << ToUtf8(c.Name);
}

}  // namespace
