// The POSIX hive file: where it lives, how it is replaced, and what a damaged or foreign
// file does to reads and writes.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <random>
#include <thread>

#include "base/text.h"
#include "platform/hive.h"
#include "settings/database_registry.h"
#include "settings/variant.h"
#include "support/temp_dir.h"
#include "support/test_hive.h"

namespace fs = std::filesystem;

namespace {

const std::string kEmptyHive = "Windows Registry Editor Version 5.00\n";

fs::path HiveFile() { return fs::path(std::getenv("XDG_CONFIG_HOME")) / "kelvo" / "registry.reg"; }

std::u16string ReadText(TDatabaseRegistry& store, const std::u16string& path, const std::u16string& name) {
  std::u16string text = u"(unread)";
  store.ReadValueRegisterDFset(path, text, name, varString);
  return text;
}

// Files beside the hive other than the hive and its lock file: a writer's leftovers.
std::vector<std::string> Leftovers() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(HiveFile().parent_path())) {
    std::string name = entry.path().filename().string();
    if (name != "registry.reg" && name != "registry.reg.lock")
      names.push_back(name);
  }
  return names;
}

TEST(HiveFile, AMissingFileIsAnEmptyHiveAndTheFirstWriteMakesIt) {
  TTestHive hive(kEmptyHive);
  fs::remove_all(HiveFile().parent_path());
  TDatabaseRegistry store;
  EXPECT_FALSE(store.SWKeyExists());
  EXPECT_EQ(ReadText(store, u"\\Updates", u"ExecPath"), u"(unread)");
  EXPECT_EQ(store.ErrorMessage, u"Registry Read Error : Key \\Software\\Kelvo\\Updates not found!");

  store.WriteCFGtoRegister(u"\\Updates", u"C:\\Kelvo\\", u"ExecPath");
  EXPECT_EQ(ReadText(store, u"\\Updates", u"ExecPath"), u"C:\\Kelvo\\");
  struct stat st;
  ASSERT_EQ(stat(HiveFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // settings are the user's own
  EXPECT_EQ(RegSnapshot(ParseRegText(ReadBytes(HiveFile()))),
            (std::vector<std::string>{"[]", "[Software]", "[Software\\Kelvo]", "[Software\\Kelvo\\Updates]",
                                      "ExecPath|1|22004300" "3a005c004b0065006c0076006f005c0022000000"}));
  EXPECT_TRUE(Leftovers().empty());
}

TEST(HiveFile, LivesUnderHomeWhenTheConfigurationFolderIsNotAbsolute) {
  TTempDir home;
  TTestHive hive(kEmptyHive);
  std::string previous_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  std::string previous_config = std::getenv("XDG_CONFIG_HOME");
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  {
    TDatabaseRegistry store;
    store.WriteCFGtoRegister(u"\\Lang", u"US", u"Lang_selected");
  }
  setenv("HOME", previous_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", previous_config.c_str(), 1);
  EXPECT_TRUE(fs::exists(home.path() / ".config" / "kelvo" / "registry.reg"));
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(HiveFile, AWriteKeepsEveryOtherValueByteExact) {
  TTestHive hive(HiveFixture("value_encodings.reg"));
  std::vector<std::string> before = RegSnapshot(ParseRegText(ReadBytes(HiveFile())));
  {
    TDatabaseRegistry store;
    store.WriteCFGtoRegister(u"\\Values", int32_t{42}, u"Added");
  }
  std::vector<std::string> after = RegSnapshot(ParseRegText(ReadBytes(HiveFile())));
  auto values_key = std::find(before.begin(), before.end(), "[Software\\Kelvo\\Values]");
  ASSERT_NE(values_key, before.end());
  auto end_of_key = std::find_if(values_key + 1, before.end(), [](const std::string& l) { return l[0] == '['; });
  before.insert(end_of_key, "Added|1|34003200" "0000");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(Leftovers().empty());
}

TEST(HiveFile, AnOpenStoreSeesTheFileAsOtherWritersLeaveIt) {
  TTestHive hive(HiveFixture("updater_settings.reg"));
  TDatabaseRegistry reader;
  EXPECT_EQ(ReadText(reader, u"\\Lang", u"Lang_selected"), u"us");
  hive.Load(HiveFixture("empty_settings.reg"));
  EXPECT_EQ(ReadText(reader, u"\\Lang", u"Lang_selected"), u"US");
  {
    TDatabaseRegistry writer;
    writer.WriteCFGtoRegister(u"\\Lang", u"FR", u"Lang_selected");
  }
  EXPECT_EQ(ReadText(reader, u"\\Lang", u"Lang_selected"), u"FR");
}

TEST(HiveFile, TwoWritersAtOnceLoseNothing) {
  TTestHive hive(kEmptyHive);
  constexpr int kEach = 60;
  auto writer = [](const std::u16string& prefix) {
    TDatabaseRegistry store;
    for (int i = 0; i < kEach; ++i)
      store.WriteCFGtoRegister(u"\\Race", int64_t{i}, prefix + IntToText(i));
  };
  std::thread first(writer, u"first");
  std::thread second(writer, u"second");
  first.join();
  second.join();
  TDatabaseRegistry store;
  for (const std::u16string prefix : {u"first", u"second"})
    for (int i = 0; i < kEach; ++i) {
      int64_t value = -1;
      EXPECT_TRUE(store.ReadValueRegisterDFset(u"\\Race", value, prefix + IntToText(i), varInt64))
          << ToUtf8(store.ErrorMessage);
      EXPECT_EQ(value, i);
    }
  EXPECT_TRUE(Leftovers().empty());
}

// A hive file that cannot be read: every read fails as for a missing key, and no write,
// key creation or deletion touches the file.
TEST(HiveFile, AFileThatCannotBeReadIsNeverOverwritten) {
  std::string fixture = HiveFixture("updater_settings.reg");
  std::string garbage(4096, '\0');
  std::mt19937 random(7);
  for (char& c : garbage)
    c = static_cast<char>(random());
  const std::string truncated = fixture.substr(0, fixture.find("Kelvo\\\\Downloads"));
  garbage[0] = '\xFF';  // not UTF-8 from its first line
  struct Case {
    const char* What;
    std::string Content;
    size_t DamagedLine;  // where the damage report says reading stopped
  } cases[] = {
      {"truncated inside a text", truncated, 1 + size_t(std::count(truncated.begin(), truncated.end(), '\n'))},
      {"binary", garbage, 1},
      {"not UTF-8 in a value", kEmptyHive + "\n\"a\"=\"\xFF\"\n", 3},
      {"no header", fixture.substr(fixture.find('\n') + 1), 1},
      {"foreign root", kEmptyHive + "[HKEY_LOCAL_MACHINE\\Software\\Kelvo\\Updates]\n\"ExecPath\"=\"\\\"x\\\"\"\n", 2},
      {"empty", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TTestHive hive(c.Content);
    TDatabaseRegistry store;
    EXPECT_EQ(ReadText(store, u"\\Updates", u"ExecPath"), u"(unread)");
    EXPECT_EQ(store.ErrorMessage, u"Registry Read Error : Key \\Software\\Kelvo\\Updates not found!");
    EXPECT_FALSE(store.SWKeyExists());
    std::optional<THiveDamage> damage = THive().Damage();
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(damage->File, FromUtf8(HiveFile().string()));
    EXPECT_EQ(damage->Line, c.DamagedLine);
    store.WriteCFGtoRegister(u"\\Updates", u"C:\\", u"ExecPath");
    store.WriteCFGtoRegister(u"\\New", int32_t{1}, u"One");
    store.DeleteKey(u"");
    EXPECT_EQ(ReadBytes(HiveFile()), c.Content);
    EXPECT_TRUE(Leftovers().empty());
  }
  TTestHive sound(fixture);
  EXPECT_FALSE(THive().Damage().has_value());
}

TEST(HiveFile, AnEnormousFileIsRefusedWithoutBeingRead) {
  TTestHive hive(HiveFixture("updater_settings.reg"));
  // Sparse: the size is there, the disk blocks are not.
  ASSERT_EQ(truncate(HiveFile().c_str(), 1LL << 31), 0);
  TDatabaseRegistry store;
  EXPECT_EQ(ReadText(store, u"\\Updates", u"ExecPath"), u"(unread)");
  store.WriteCFGtoRegister(u"\\Updates", u"C:\\", u"ExecPath");
  EXPECT_EQ(fs::file_size(HiveFile()), 1ULL << 31);
}

TEST(HiveFile, SomethingOtherThanAFileInItsPlaceFailsCleanly) {
  for (const char* what : {"folder", "fifo"}) {
    SCOPED_TRACE(what);
    TTestHive hive(kEmptyHive);
    fs::remove(HiveFile());
    if (std::string(what) == "folder")
      fs::create_directory(HiveFile());
    else
      ASSERT_EQ(mkfifo(HiveFile().c_str(), 0600), 0);
    TDatabaseRegistry store;
    store.WriteCFGtoRegister(u"\\Updates", u"C:\\", u"ExecPath");
    EXPECT_EQ(ReadText(store, u"\\Updates", u"ExecPath"), u"(unread)");
    EXPECT_FALSE(fs::is_regular_file(HiveFile()));
  }
}

}  // namespace

#endif
