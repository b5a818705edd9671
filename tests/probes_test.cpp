// The probes of the main application against the real system and a running stand-in,
// and the restart choice and launch texts as tables.
#include "run/probes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "base/process_name.h"
#include "base/text.h"
#include "lang/messages.h"
#include "platform/named_marker.h"
#include "platform/path.h"
#include "platform/system.h"
#include "run/exec.h"
#include "support/eventually.h"
#include "support/headless_host.h"
#include "support/kelvo_standin.h"
#include "support/map_text_source.h"
#include "support/open_handles.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The real system, with a record of what the probes asked of it.
class TRecordingSystem : public TSystem {
public:
  bool IsDebuggerAttached() override { return RealSystem().IsDebuggerAttached(); }
  bool IsWow64Process() override { return RealSystem().IsWow64Process(); }
  bool NamedMarkerExists(const std::u16string& name) override {
    MarkerNames.push_back(name);
    return RealSystem().NamedMarkerExists(name);
  }
  bool ProcessRunning(const std::u16string& exe_name) override {
    ProcessNames.push_back(exe_name);
    return RealSystem().ProcessRunning(exe_name);
  }
  int ShellOpen(void* owner, const std::u16string& file, const std::u16string& folder) override {
    return RealSystem().ShellOpen(owner, file, folder);
  }
  void Pause(int ms) override { RealSystem().Pause(ms); }

  // Calls are appended in order and never cleared, so tests install a fresh recorder only after
  // any probes that set things up.
  std::vector<std::u16string> MarkerNames, ProcessNames;
};

// The marker name is the executable's full path with every backslash removed. For example,
// C:\K\kelvo.exe gives C:Kkelvo.exe.
std::u16string WithoutBackslashes(std::u16string path) {
  std::erase(path, u'\\');
  return path;
}

}  // namespace

TEST(MainAppProbe, FormsTheMarkerNameByDroppingEveryBackslash) {
  TRecordingSystem recording;
  // While scoped lives, the probes' system calls reach the recorder, which forwards them to the
  // real system.
  TScopedSystem scoped(recording);
  IsMainAppRunning(u"C:\\Program Files\\Kelvo_v11\\kelvo.exe");
  // For a UNC path, all four leading backslashes go, as do those between its parts.
  IsMainAppRunning(u"\\\\server\\share\\Kelvo.exe");
  ASSERT_EQ(recording.MarkerNames.size(), 2u);
  EXPECT_EQ(recording.MarkerNames[0], u"C:Program FilesKelvo_v11kelvo.exe");
  EXPECT_EQ(recording.MarkerNames[1], u"servershareKelvo.exe");
}

TEST(MainAppProbe, AHeldMarkerAnswersWithoutTheProcessList) {
  TTempDir temp;
  TStandIn kelvo(temp.Folder());
  TRecordingSystem recording;
  TScopedSystem scoped(recording);
  EXPECT_TRUE(IsMainAppRunning(kelvo.Path));
  // The probe asks about the marker exactly once, by the path with its backslashes removed.
  EXPECT_EQ(recording.MarkerNames, std::vector<std::u16string>{WithoutBackslashes(kelvo.Path)});
  EXPECT_TRUE(recording.ProcessNames.empty()) << "the process list was read";
}

TEST(MainAppProbe, SeesAProcessOfTheNameInAnotherFolderWithoutAMarker) {
  TTempDir temp;
  fs::create_directories(temp.path() / "elsewhere");
  TStandIn kelvo(temp.File(u"elsewhere") + PathSeparator(), u"KELVO.EXE", false);
  std::u16string installed = temp.File(u"kelvo.exe");
  EXPECT_FALSE(System().NamedMarkerExists(WithoutBackslashes(kelvo.Path)));
  TRecordingSystem recording;
  TScopedSystem scoped(recording);
  EXPECT_TRUE(IsMainAppRunning(installed));
  // The process list is asked for the bare lower-case file name of the installed path, and the
  // running KELVO.EXE still matches it.
  EXPECT_EQ(recording.ProcessNames, std::vector<std::u16string>{u"kelvo.exe"});
}

TEST(MainAppProbe, AnswersFalseOnceTheMainApplicationHasEnded) {
  TTempDir temp;
  std::u16string path = temp.File(u"kelvo.exe");
  {
    TStandIn kelvo(temp.Folder());
    ASSERT_TRUE(IsMainAppRunning(path));
    ASSERT_TRUE(kelvo.Stop());
  }
  EXPECT_FALSE(System().NamedMarkerExists(WithoutBackslashes(path)));
  // Other suites may run a stand-in named kelvo.exe at the same moment; each ends soon.
  EXPECT_TRUE(Eventually([&] { return !IsMainAppRunning(path); }));
}

TEST(MainAppProbe, ProcessListMatchesLongNamesAndForgetsEndedProcesses) {
  // Longer than the 15 characters the kernel keeps of a process name.
  std::u16string name = u"kelvo-standin-" + IntToText(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007) + u".exe";
  TTempDir temp;
  // Only ASCII letters are raised to upper case, to test that the name is matched without regard
  // to case.
  std::u16string upper = name;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z')
      c -= 32;
  {
    TStandIn kelvo(temp.Folder(), name, false);
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_TRUE(IsProcessRunning(upper));
    // The first 15 characters are "kelvo-standin-" plus one digit, which is exactly what the
    // kernel would keep. It must not count as a match.
    EXPECT_FALSE(IsProcessRunning(name.substr(0, 15)));
    ASSERT_TRUE(kelvo.Stop());
  }
  EXPECT_FALSE(IsProcessRunning(name));
}

TEST(MainAppProbe, TenThousandProbesLeaveNothingBehind) {
  TTempDir temp;
  std::u16string path = temp.File(u"kelvo.exe");
  std::u16string other = temp.File(u"Kelvo.exe");
  // The system opens some handles once, on first use (the named-object folder).
  IsMainAppRunning(other);
  int before = OpenHandleCount();
  ASSERT_GT(before, 0);
  {
    // Half the probes find the marker held (by this process), half create it anew.
    TNamedMarker held(WithoutBackslashes(path));
    // Each of these probes finds the marker held by this process through held.
    for (int i = 0; i < 5000; ++i)
      ASSERT_TRUE(IsMainAppRunning(path));
  }
  for (int i = 0; i < 5000; ++i)
    IsMainAppRunning(other);
  // Equal counts mean that no probe, whether it found the marker or created its own, kept a handle
  // open.
  EXPECT_EQ(OpenHandleCount(), before);
  EXPECT_FALSE(System().NamedMarkerExists(WithoutBackslashes(path)));
  EXPECT_FALSE(System().NamedMarkerExists(WithoutBackslashes(other)));
  EXPECT_TRUE(fs::is_empty(temp.path())) << "a probe left a file in the install folder";
}

TEST(ProcessNames, MatchTheFileNamePartOrTheWholeEntryWithAsciiLettersUpperCased) {
  struct Case {
    const char16_t* entry;
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u"kelvo.exe", u"kelvo.exe", true},
      {u"KELVO.EXE", u"kelvo.exe", true},
      {u"Kelvo.Exe", u"KELVO.exe", true},
      {u"C:\\Program Files\\Kelvo\\kelvo.exe", u"kelvo.exe", true},
      {u"C:kelvo.exe", u"kelvo.exe", true},
      {u"/opt/kelvo/KELVO.EXE", u"kelvo.exe", PathSeparator() == u'/'},  // '/' only where it is the system's
      {u"C:\\dl\\kelvo.exe", u"C:\\dl\\kelvo.exe", true},  // the whole entry
      {u"kelvo.exe.old", u"kelvo.exe", false},
      {u"xkelvo.exe", u"kelvo.exe", false},
      {u"kelvo.ex", u"kelvo.exe", false},
      {u"C:\\kelvo.exe\\other.exe", u"kelvo.exe", false},
      {u"kélvo.exe", u"KéLVO.EXE", true},
      {u"kélvo.exe", u"KÉLVO.EXE", false},  // only a to z change case
      {u"", u"kelvo.exe", false},
  };
  // Entries compare by their part after the last file-name separator, or else as a whole. So the
  // full path C:\dl\kelvo.exe matches only itself, and kelvo.exe.old fails because the match is
  // exact, not a prefix.
  for (const Case& c : cases)
    EXPECT_EQ(ProcessNameMatches(c.entry, c.name, FileNameSeparators()), c.matches)
        << ToUtf8(c.entry) << " / " << ToUtf8(c.name);
}

TEST(SystemProbes, A64BitBuildIsNoWow64Process) {
  // A 32-bit build on 64-bit Windows would truly be a WOW64 process, so the check only holds for
  // 64-bit builds.
  if (sizeof(void*) != 8)
    GTEST_SKIP() << "for the 64-bit builds";
  EXPECT_FALSE(IsWow64());
}

TEST(GiveExec, TakesTheFirstEntryNamingTheMainExecutable) {
  struct Case {
    std::vector<std::u16string> sources;
    const char16_t* expected;
  } cases[] = {
      {{u"C:\\dl\\readme.txt", u"C:\\dl\\kelvo.exe.new", u"C:\\dl\\kelvo.exe"}, u"kelvo.exe"},
      {{u"C:\\dl\\Kelvo.EXE.New"}, u"Kelvo.EXE"},
      {{u"C:\\dl\\kelvo.exe.config", u"C:\\dl\\kelvo.exe"}, u"kelvo.exe.config"},
      {{}, u""},
      {{u"C:\\dl\\readme.txt", u"C:\\dl\\kelvo64.exe"}, u""},
      {{u"C:\\kelvo.exe\\data.bin"}, u"data.bin"},                 // found in the folder part
      {{u"C:\\dl.new\\kelvo.exe.NEW.nEw"}, u"kelvo.exe"},          // every ".new" goes
      {{u"C:\\dl\\sub.new\\KELVO.EXE"}, u"KELVO.EXE"},
      {{u"C:kelvo.exe"}, u"kelvo.exe"},                            // after the drive colon
      {{u"/home/u/dl/kelvo.exe.new"}, PathSeparator() == u'/' ? u"kelvo.exe" : u"/home/u/dl/kelvo.exe"},
      {{u"C:\\dl\\kelvo.exe.ne", u"C:\\dl\\x"}, u"kelvo.exe.ne"},
      {{u"C:\\Téléchargés\\KÉLVO\\kelvo.exe"}, u"kelvo.exe"},
  };
  THeadlessHost host;
  TExec exec(host);
  // As the cases show, the first source naming the main executable anywhere in its path wins.
  // Every ".new" in it is dropped regardless of case, and the file name part that remains is
  // returned in its original case. If no source matches, the result is empty.
  for (const Case& c : cases)
    EXPECT_EQ(exec.GiveExec(c.sources), c.expected)
        << (c.sources.empty() ? "(empty)" : ToUtf8(c.sources[0]));
}

TEST(LaunchErrorText, ExplainsEachLaunchCode) {
  struct Case {
    int code;
    TMessageNumber message;
  } cases[] = {
      {0, 65169},  {2, 65170},  {3, 65171},  {5, 65173},  {8, 65180},  {11, 65172},
      {26, 65181}, {27, 65174}, {28, 65177}, {29, 65176}, {30, 65175}, {31, 65179},
      {32, 65178}, {1, 65182},  {4, 65182},  {6, 65182},  {7, 65182},  {9, 65182},
      {10, 65182}, {12, 65182}, {25, 65182}, {33, 65182}, {42, 65182}, {-1, 65182},
      {-2147483647 - 1, 65182},
  };
  // Codes without a message of their own, including negative ones and the smallest int, all fall
  // to 65182.
  for (const Case& c : cases)
    EXPECT_EQ(LaunchErrorText(c.code), MessageText(c.message)) << c.code;
  EXPECT_EQ(LaunchErrorText(5), u"The operating system denied access to the specified file.");
  // 4294967295 converted to int is -1. That value has no message of its own, so the default
  // catalogue's text for 65182 is compared as written.
  EXPECT_EQ(LaunchErrorText(static_cast<int>(4294967295u)), u"UNKNOW ERROR");
}

TEST(LaunchErrorText, ReadsTheActiveCatalogueAtEachCall) {
  // The catalogue is swapped for this scope, and both calls read the swapped texts. Code 99
  // reaches the fallback message.
  TScopedTexts texts({{65173, u"Access denied."}, {65182, u"Unknown error"}});
  EXPECT_EQ(LaunchErrorText(5), u"Access denied.");
  EXPECT_EQ(LaunchErrorText(99), u"Unknown error");
}
