/*
 * Exercises TExec::LoadLocalFilesToReplace, which reads one section of the current_release.txt
 * manifest and appends pairs of source and destination paths to a TfilesLists. Each test makes a
 * temporary download, install and extra folder, sets registry values through TTestHive from .reg
 * text, writes the manifest, then runs the reader on a real worker thread through OnWorker. The
 * results are read from the lists and from the log lines and message boxes that THeadlessHost
 * captures. The cases cover section markers, recorded sizes, placeholder folders, entries that
 * leave their folder, over-long lines and a manifest that cannot be read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"
#include "run/exec.h"
#include "run/file_size_of.h"
#include "support/headless_host.h"
#include "support/sparse_file.h"
#include "support/temp_dir.h"
#include "support/test_exec.h"
#include "support/test_hive.h"
#include "support/unreadable_file.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

using TTexts = std::vector<std::u16string>;

// TWithDefault64Exe reports this path as an existing file, so a {KELVO64} entry can fall back to
// its folder when kelvo64_exepath holds empty text.
const std::u16string kDefault64Exe = u"C:\\Program Files\\Kelvo_v11\\kelvo.exe";

// The .reg text of the folder settings and of the recorded sizes.
std::string RegText(const std::vector<std::pair<std::string, std::u16string>>& folders,
                    const std::vector<std::pair<std::string, long long>>& sizes) {
  // The main application stores text between double quotes; .reg escapes '\' and '"'.
  auto quoted = [](const std::u16string& folder) {
    std::string out = "\"\\\"";
    for (char c : ToUtf8(folder)) {
      if (c == '\\' || c == '"')
        out += '\\';
      out += c;
    }
    // The escaped closing quote of the stored text, then the closing quote of the .reg value.
    return out.append("\\\"\"");
  };
  std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n";
  for (const auto& [name, folder] : folders)
    reg += "\"" + name + "\"=" + quoted(folder) + "\r\n";
  reg += "\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\r\n";
  // Sizes are written as text values, as in "d.dll"="7", so a size like 3 GiB is written out as
  // decimal digits.
  for (const auto& [name, size] : sizes)
    reg += "\"" + name + "\"=\"" + std::to_string(size) + "\"\r\n";
  return reg;
}

// The real file system, except that the default folder of the 64-bit edition holds its
// program: on POSIX that path never exists, and a test must not write into
// C:\Program Files.
class TWithDefault64Exe : public TFileSystem {
public:
  // Only this one path is faked; every other call below goes to the real file system unchanged.
  bool FileExists(const std::u16string& path) override {
    return path == kDefault64Exe || real_.FileExists(path);
  }
  bool FolderExists(const std::u16string& path) override { return real_.FolderExists(path); }
  std::optional<int64_t> FileSize(const std::u16string& path) override { return real_.FileSize(path); }
  std::string ReadFile(const std::u16string& path) override { return real_.ReadFile(path); }
  void AppendToFile(const std::u16string& path, std::string_view bytes) override {
    real_.AppendToFile(path, bytes);
  }
  void EraseFile(const std::u16string& path) override { real_.EraseFile(path); }
  void RenameFile(const std::u16string& from, const std::u16string& to) override { real_.RenameFile(from, to); }
  void MoveReplacing(const std::u16string& from, const std::u16string& to) override {
    real_.MoveReplacing(from, to);
  }
  void Copy(const std::u16string& from, const std::u16string& to) override { real_.Copy(from, to); }

private:
  // Bound once, when the object is built.
  TFileSystem& real_ = RealFileSystem();
};

// The download, install and ASCOM folders of a test, and a worker to read with.
class ManifestReader : public testing::Test {
protected:
  // All three folders exist before any test writes files or starts a worker.
  ManifestReader() {
    for (const std::u16string* folder : {&Dl, &App, &Drv})
      fs::create_directories(ToFsPath(*folder));
  }

  static std::u16string Sub(const TTempDir& temp, const char16_t* name) {
    // Ends with the separator, so Dl + name is a path inside the folder.
    return temp.File(name) + PathSeparator();
  }

  // The manifest is only ever written in Dl; the delete reads pass App as the path and still find
  // it, so that argument sets the folder that entries are taken relative to.
  void WriteManifest(const std::string& bytes) { WriteBytes(ToFsPath(Dl + u"current_release.txt"), bytes); }

  // A file of `size` bytes at a path as the core writes it (a '\' inside is a folder).
  static void MakeFile(const std::u16string& path, size_t size) {
    fs::path native = ToFsPath(path);
    fs::create_directories(native.parent_path());
    WriteBytes(native, std::string(size, 'k'));
  }

  // Runs `body` on a real worker whose folders are the test's; returns when it is gone.
  void OnWorker(const std::function<void(TExec&)>& body) {
    // Captured by reference by the worker, so OnWorker must not return before the worker sets it;
    // PumpUntil keeps the host's loop running until then.
    std::atomic<bool> ended{false};
    auto* exec = new TTestExec(
        host,
        [&](TTestExec& worker) {
          // The worker's folders and run log are set on the worker itself, before body runs.
          worker.User_Path = Dl;
          worker.Exe_Path = App;
          worker.FilenameLOG = RunLogName;
          body(worker);
        },
        ended);
    exec->Start();
    // If the wait fails, ASSERT_TRUE returns from OnWorker only; the calling test goes on and
    // fails at its own checks.
    ASSERT_TRUE(host.PumpUntil([&] { return ended.load(); }));
  }

  void Read(const std::u16string& path, const std::u16string& section, bool check_size) {
    // Pairs are appended to lists, so two reads in a row accumulate; tests call lists.Clear()
    // between reads. "[end]" is the closing marker.
    OnWorker([&](TExec& exec) { exec.LoadLocalFilesToReplace(path, section, u"[end]", lists, check_size); });
  }

  // The details-log lines that begin with a message's text, without it.
  TTexts LinesOf(TMessageNumber number) const {
    TTexts found;
    // For 65120, a log line "Ajouté (origine) : " followed by a path gives back just the path.
    std::u16string prefix = MessageText(number);
    for (const std::u16string& line : host.LogLines)
      if (line.starts_with(prefix))
        found.push_back(line.substr(prefix.size()));
    return found;
  }

  static std::u16string SizeMessage(long long expected, long long measured, const std::u16string& file) {
    // Expected and measured sizes fill the two %d, the file the %s; a file with no recorded size
    // shows -1 as its expected size.
    return FormatText(MessageText(65127), {expected, measured, file});
  }

  TTempDir temp;
  // Declared after temp, so the folder names are built from an existing temporary folder.
  const std::u16string Dl = Sub(temp, u"Dl"), App = Sub(temp, u"App"), Drv = Sub(temp, u"Drv");
  std::u16string RunLogName;  // no run log unless a test names one
  THeadlessHost host;
  TfilesLists lists;
};

}  // namespace

TEST_F(ManifestReader, ReadsTheReleaseOfTheWorkedExample) {
  // kelvo64_exepath holds empty text, so {KELVO64} resolves to the default folder that
  // TWithDefault64Exe fakes.
  TTestHive hive(RegText({{"kelvo64_exepath", u""}, {"ASCOM_exepath", Drv}},
                         {{"kelvo.exe", 100}, {"chart.dll", 200}, {"kelvo64@.exe", 300}, {"lang.ini", 980},
                          {"focuser.dll", 400}, {"readme.txt", 50}}));
  MakeFile(Dl + u"kelvo.exe", 100);
  MakeFile(Dl + u"plugins\\chart.dll", 200);
  MakeFile(Dl + u"kelvo64@.exe", 300);
  // 512 bytes against a recorded 980: this entry is refused with one message box.
  MakeFile(Dl + u"lang.ini", 512);
  MakeFile(Dl + u"focuser.dll", 400);
  // Only the delete section, read later against App, uses this file.
  MakeFile(App + u"plugins\\old.dll", 10);
  // The manifest mixes a quoted entry, a blank line, a lower-case [extralocalfiles] and an
  // upper-case [END], which still match; readme.txt has a recorded size but no file.
  WriteManifest(
      "Release 11.4\r\n[LocalFiles]\r\nkelvo.exe\r\n\"plugins\\chart.dll\"\r\n{KELVO64}kelvo64@.exe\r\n"
      "lang.ini\r\n[end]\r\n\r\n[extralocalfiles]\r\n{ASCOM}focuser.dll\r\nreadme.txt\r\n[END]\r\n"
      "[DeleteLocalFiles]\r\nplugins\\old.dll\r\n[end]\r\n");
  TWithDefault64Exe with_default_64_exe;
  TScopedFileSystem files(with_default_64_exe);

  // Both sections go into the same lists, so their pairs follow one another in reading order.
  Read(Dl, u"[LocalFiles]", true);
  Read(Dl, u"[ExtraLocalFiles]", true);

  const std::u16string default64 = u"C:\\Program Files\\Kelvo_v11\\";
  EXPECT_EQ(lists.FileListOrg,
            (TTexts{Dl + u"kelvo.exe", Dl + u"plugins\\chart.dll", Dl + u"kelvo64@.exe", Dl + u"focuser.dll"}));
  // kelvo64@.exe is installed in the 64-bit folder as kelvo.exe: the destination name loses "64@"
  // while the source keeps it.
  EXPECT_EQ(lists.FileListDest, (TTexts{App + u"kelvo.exe", App + u"plugins\\chart.dll", default64 + u"kelvo.exe",
                                        Drv + u"focuser.dll"}));
  const std::u16string size_message = SizeMessage(980, 512, Dl + u"lang.ini");
  EXPECT_EQ(host.MessageBoxes, TTexts{size_message});
  // A refused entry logs its size message where its pair would stand, before the section's end
  // line.
  EXPECT_EQ(host.LogLines, (TTexts{
                               u"Début de section ->[LocalFiles]",
                               u"Ajouté (origine) : " + Dl + u"kelvo.exe",
                               u"Destination : " + App + u"kelvo.exe",
                               u"Ajouté (origine) : " + Dl + u"plugins\\chart.dll",
                               u"Destination : " + App + u"plugins\\chart.dll",
                               u"Detecté fichier 64bits : " + default64 + u"kelvo64@.exe",
                               u"Remis en : " + default64 + u"kelvo.exe",
                               u"Ajouté (origine) : " + Dl + u"kelvo64@.exe",
                               u"Destination : " + default64 + u"kelvo.exe",
                               size_message,
                               u"Fin de section ->[end]",
                               u"Début de section ->[ExtraLocalFiles]",
                               u"Ajouté (origine) : " + Dl + u"focuser.dll",
                               u"Destination : " + Drv + u"focuser.dll",
                               u"Erreur fichier non trouvé ->" + Dl + u"readme.txt",
                               u"Fin de section ->[end]",
                           }));

  lists.Clear();
  host.LogLines.clear();
  // check_size is false; each delete entry is taken relative to App, so source and destination are
  // the same path.
  Read(App, u"[DeleteLocalFiles]", false);
  EXPECT_EQ(lists.FileListOrg, TTexts{App + u"plugins\\old.dll"});
  EXPECT_EQ(lists.FileListDest, TTexts{App + u"plugins\\old.dll"});
  EXPECT_EQ(host.LogLines, (TTexts{u"Début de section ->[DeleteLocalFiles]",
                                   u"Ajouté (origine) : " + App + u"plugins\\old.dll",
                                   u"Destination : " + App + u"plugins\\old.dll", u"Fin de section ->[end]"}));
  // MessageBoxes was not cleared, so this single box is the size message from the first reads.
  EXPECT_EQ(host.MessageBoxes.size(), 1u) << "no message box beyond the size message";
}

TEST_F(ManifestReader, FindsItsSectionByTheMarkerLinesAlone) {
  // No folder settings and no recorded sizes; these reads pass check_size false, so sizes play no
  // part.
  TTestHive hive(RegText({}, {}));
  for (const char16_t* name : {u"a.dll", u"b.dll", u"c.dll", u"sub\\d.dll"})
    MakeFile(Dl + name, 1);
  struct Case {
    const char* name;
    std::string manifest;
    TTexts entries;    // accepted, relative to Dl
    TTexts not_found;  // relative to Dl
  } cases[] = {
      {"lower-case marker", "[localfiles]\r\na.dll\r\n[end]\r\n", {u"a.dll"}, {}},
      {"upper case with blanks and tabs", " \t[LOCALFILES] \t\r\na.dll\r\n\t[END] \r\nb.dll\r\n", {u"a.dll"}, {}},
      {"blanks inside the brackets", "[ LocalFiles ]\r\na.dll\r\n[end]\r\n", {}, {}},
      {"marker between quotes", "\"[LocalFiles]\"\r\na.dll\r\n[end]\r\n", {}, {}},
      {"byte-order mark on the marker", "\xEF\xBB\xBF[LocalFiles]\r\na.dll\r\n[end]\r\n", {}, {}},
      {"byte-order mark on a title", "\xEF\xBB\xBFRelease\r\n[LocalFiles]\r\na.dll\r\n", {u"a.dll"}, {}},
      {"section left open", "[LocalFiles]\r\na.dll\r\n[DeleteLocalFiles]\r\nb.dll\r\n",
       {u"a.dll", u"b.dll"}, {u"[DeleteLocalFiles]"}},
      {"section twice, a file twice",
       "[LocalFiles]\r\na.dll\r\n[end]\r\n[Other]\r\nc.dll\r\n[end]\r\n[LocalFiles]\r\nb.dll\r\na.dll\r\n[end]\r\n",
       {u"a.dll", u"b.dll", u"a.dll"}, {}},
      {"stray end, start marker inside", "[end]\r\n[LocalFiles]\r\n[LocalFiles]\r\na.dll\r\n[end]\r\nb.dll\r\n",
       {u"a.dll"}, {u"[LocalFiles]"}},
      {"blank lines", "\r\n \t\r\n[LocalFiles]\r\n\r\n\t \r\na.dll\r\n\x0B\r\n[end]", {u"a.dll"}, {}},
      {"Ctrl-Z ends the text", "[LocalFiles]\r\na.dll\r\n\x1A" "b.dll\r\n", {u"a.dll"}, {}},
      {"LF line ends, no final one", "[LocalFiles]\na.dll\nb.dll", {u"a.dll", u"b.dll"}, {}},
      {"quotes", "[LocalFiles]\r\n\"sub\\d.dll\"\r\n\"s\"ub\\d.dll\"\r\n", {u"sub\\d.dll", u"sub\\d.dll"}, {}},
      {"placeholders in another case or place", "[LocalFiles]\r\n{kelvo64}a.dll\r\nsub\\{ASCOM}d.dll\r\n",
       {}, {u"{kelvo64}a.dll", u"sub\\{ASCOM}d.dll"}},
  };
  // Each case rewrites the manifest and clears the lists and the log; message boxes build up and
  // are checked once after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteManifest(c.manifest);
    lists.Clear();
    host.LogLines.clear();
    Read(Dl, u"[LocalFiles]", false);
    TTexts entries, not_found;
    for (const std::u16string& name : c.entries)
      entries.push_back(Dl + name);
    for (const std::u16string& name : c.not_found)
      not_found.push_back(Dl + name);
    EXPECT_EQ(lists.FileListOrg, entries);
    // Each accepted entry logs exactly one "Ajouté (origine)" line with the same path.
    EXPECT_EQ(LinesOf(65120), entries);
    // An unmatched marker inside the section is read as an entry: in "section left open",
    // [DeleteLocalFiles] becomes Dl + "[DeleteLocalFiles]" and is not found.
    EXPECT_EQ(LinesOf(65129), not_found);
    EXPECT_EQ(lists.FileListDest.size(), lists.FileListOrg.size());
    // When no marker matched, not even a section start line is logged.
    if (entries.empty() && not_found.empty()) {
      EXPECT_EQ(host.LogLines, TTexts{}) << "a manifest without the section logs nothing";
    }
  }
  EXPECT_EQ(host.MessageBoxes, TTexts{});
}

TEST_F(ManifestReader, ALineLongerThanAnyPathIsSkippedWithOneShortLine) {
  TTestHive hive(RegText({}, {}));
  for (const char16_t* name : {u"a.dll", u"b.dll"})
    MakeFile(Dl + name, 1);
  // A binary download saved under the manifest's name, inside the section and outside it.
  const std::string binary = "\x7F" "ELF\t" + std::string(1 << 20, 'x');
  // Exactly kLongestPath units: still an entry, which is then not found.
  const std::string at_the_limit(kLongestPath, 'p');
  WriteManifest(binary + "\r\n[LocalFiles]\r\na.dll\r\n" + binary + "\r\n" + at_the_limit +
                "\r\nb.dll\r\n[end]\r\n" + binary);
  Read(Dl, u"[LocalFiles]", false);

  EXPECT_EQ(lists.FileListOrg, (TTexts{Dl + u"a.dll", Dl + u"b.dll"})) << "reading goes on";
  // One warning only, for the over-long line inside the section; the two outside it are skipped
  // silently. The text is the 80-unit head, with \x7F and \t shown as '?' (1 + 3 + 1 + 75 = 80),
  // followed by "...".
  EXPECT_EQ(LinesOf(65187), TTexts{u"?ELF?" + std::u16string(75, u'x') + u"..."});
  EXPECT_EQ(LinesOf(65129), TTexts{Dl + FromUtf8(at_the_limit)}) << "a line as long as a path is an entry";
  for (const std::u16string& line : host.LogLines)
    EXPECT_LE(line.size(), Dl.size() + kLongestPath + 40);
  EXPECT_EQ(host.MessageBoxes, TTexts{});
}

TEST_F(ManifestReader, InstallsOnlyFilesOfTheirRecordedSize) {
  // nosize.dll has no recorded size at all.
  TTestHive hive(RegText({}, {{"ok.dll", 10}, {"wrong.dll", 980}, {"d.dll", 7}, {"kelvo64@.exe", 3},
                              {"empty.dll", 0}}));
  MakeFile(Dl + u"ok.dll", 10);
  MakeFile(Dl + u"nosize.dll", 5);
  MakeFile(Dl + u"wrong.dll", 512);
  MakeFile(Dl + u"sub\\d.dll", 7);
  MakeFile(Dl + u"kelvo64@.exe", 3);
  MakeFile(Dl + u"empty.dll", 0);
  // Used by the delete section, read against App.
  MakeFile(App + u"kelvo64@.exe", 1);
  WriteManifest(
      "[LocalFiles]\r\nok.dll\r\nnosize.dll\r\nwrong.dll\r\nsub\\d.dll\r\nkelvo64@.exe\r\nempty.dll\r\n[end]\r\n"
      "[DeleteLocalFiles]\r\nkelvo64@.exe\r\n[end]\r\n");

  // kelvo64@.exe without a placeholder is still renamed, so its destination is App + "kelvo.exe".
  Read(Dl, u"[LocalFiles]", true);
  EXPECT_EQ(lists.FileListOrg, (TTexts{Dl + u"ok.dll", Dl + u"sub\\d.dll", Dl + u"kelvo64@.exe",
                                       Dl + u"empty.dll"}));
  EXPECT_EQ(lists.FileListDest, (TTexts{App + u"ok.dll", App + u"sub\\d.dll", App + u"kelvo.exe",
                                        App + u"empty.dll"}));
  // The missing size is shown as -1 against the measured 5.
  const TTexts refused{SizeMessage(-1, 5, Dl + u"nosize.dll"), SizeMessage(980, 512, Dl + u"wrong.dll")};
  EXPECT_EQ(host.MessageBoxes, refused);
  // One line names the 64-bit file as found and the other gives its new name.
  EXPECT_EQ(LinesOf(65134), TTexts{App + u"kelvo64@.exe"});
  EXPECT_EQ(LinesOf(65135), TTexts{App + u"kelvo.exe"});
  // Each refusal is both a message box and exactly one log line.
  for (const std::u16string& message : refused)
    EXPECT_EQ(std::count(host.LogLines.begin(), host.LogLines.end(), message), 1) << ToUtf8(message);

  // Files to delete: no size is read and the name is kept as written.
  lists.Clear();
  host.LogLines.clear();
  Read(App, u"[DeleteLocalFiles]", false);
  EXPECT_EQ(lists.FileListOrg, TTexts{App + u"kelvo64@.exe"});
  EXPECT_EQ(lists.FileListDest, TTexts{App + u"kelvo64@.exe"});
  EXPECT_EQ(LinesOf(65134), TTexts{});
  // Still the two boxes from the install read; the delete read adds none.
  EXPECT_EQ(host.MessageBoxes.size(), 2u);
}

TEST_F(ManifestReader, MeasuresSizesBeyondFourGibibytes) {
  // Both sizes are beyond the reach of 32 bits.
  const long long three_gib = 3LL << 30, four_gib = 4LL << 30;
  MakeSparseFile(ToFsPath(Dl + u"big.bin"), three_gib);
  // Cut to 32 bits, 4·2^30 + 5 would read as 5 and match the recorded 5, so this refusal proves
  // the size is measured in 64 bits.
  MakeSparseFile(ToFsPath(Dl + u"damaged.bin"), four_gib + 5);
  EXPECT_EQ(FileSizeOf(Dl + u"big.bin"), three_gib);
  // A missing file and a folder both measure 0.
  EXPECT_EQ(FileSizeOf(Dl + u"missing.bin"), 0);
  EXPECT_EQ(FileSizeOf(App), 0) << "a folder is no file";

  TTestHive hive(RegText({}, {{"big.bin", three_gib}, {"damaged.bin", 5}}));
  WriteManifest("[LocalFiles]\r\nbig.bin\r\ndamaged.bin\r\n[end]\r\n");
  Read(Dl, u"[LocalFiles]", true);
  EXPECT_EQ(lists.FileListOrg, TTexts{Dl + u"big.bin"});
  EXPECT_EQ(lists.FileListDest, TTexts{App + u"big.bin"});
  EXPECT_EQ(host.MessageBoxes, TTexts{SizeMessage(5, four_gib + 5, Dl + u"damaged.bin")});
}

TEST_F(ManifestReader, RefusesADownloadThatCannotBeOpenedForReading) {
  TTestHive hive(RegText({}, {{"held.dll", 6}, {"ok.dll", 2}}));
  MakeFile(Dl + u"held.dll", 6);
  MakeFile(Dl + u"ok.dll", 2);
  WriteManifest("[LocalFiles]\r\nheld.dll\r\nok.dll\r\n[end]\r\n");
  {
    // Its folder entry still gives its size; only an open shows that it cannot be read.
    TUnreadableFile unreadable(Dl + u"held.dll");
    // The size is measured through an open, so the held file measures 0 against its recorded 6 and
    // is refused.
    EXPECT_EQ(FileSizeOf(Dl + u"held.dll"), 0);
    Read(Dl, u"[LocalFiles]", true);
  }
  EXPECT_EQ(lists.FileListOrg, TTexts{Dl + u"ok.dll"});
  const std::u16string refused = SizeMessage(6, 0, Dl + u"held.dll");
  EXPECT_EQ(host.MessageBoxes, TTexts{refused});
  EXPECT_EQ(std::count(host.LogLines.begin(), host.LogLines.end(), refused), 1);
}

TEST_F(ManifestReader, PlaceholdersNeedTheirFolder) {
  // The real file system is used here, so a program in the default folder would turn the {KELVO64}
  // fallback into a match.
  if (RealFileSystem().FileExists(kDefault64Exe))
    GTEST_SKIP() << "this machine has the 64-bit edition in its default folder";
  MakeFile(Dl + u"kelvo.exe", 1);
  MakeFile(Dl + u"focuser.dll", 1);
  MakeFile(App + u"focuser.dll", 1);
  WriteManifest(
      "[LocalFiles]\r\n{KELVO64}kelvo.exe\r\n{ASCOM}focuser.dll\r\n[end]\r\n"
      "[DeleteLocalFiles]\r\n{ASCOM}focuser.dll\r\n{ASCOM}gone.dll\r\n[end]\r\n");

  {
    // Settings that hold empty text count as absent.
    TTestHive hive(RegText({{"kelvo64_exepath", u""}, {"ASCOM_exepath", u""}}, {{"kelvo.exe", 1}}));
    // Both placeholder entries are not found and are logged with the placeholder kept in the path;
    // no box appears, although kelvo.exe has a recorded size.
    Read(Dl, u"[LocalFiles]", true);
    EXPECT_EQ(lists.FileListOrg, TTexts{});
    EXPECT_EQ(LinesOf(65129), (TTexts{Dl + u"{KELVO64}kelvo.exe", Dl + u"{ASCOM}focuser.dll"}));
    EXPECT_EQ(host.MessageBoxes, TTexts{});
  }
  {
    // A placeholder entry to delete is looked for by its bare name in the install folder.
    TTestHive hive(RegText({{"ASCOM_exepath", Drv}}, {}));
    host.LogLines.clear();
    Read(App, u"[DeleteLocalFiles]", false);
    EXPECT_EQ(lists.FileListOrg, TTexts{App + u"focuser.dll"});
    EXPECT_EQ(lists.FileListDest, TTexts{Drv + u"focuser.dll"});
    EXPECT_EQ(LinesOf(65129), TTexts{App + u"gone.dll"});
  }
}

TEST_F(ManifestReader, RefusesEntriesThatReachOutsideTheirFolder) {
  // Real files outside the folders, so that only the refusal keeps them out.
  MakeFile(temp.File(u"evil.dll"), 4);
  MakeFile(Dl + u"x.dll", 4);
  MakeFile(Dl + u"ok.dll", 4);
  MakeFile(App + u"x.dll", 4);
  MakeFile(App + u"old.dll", 4);
  // The name that loses its "64@" would become "..".
  MakeFile(Dl + u"up.dll", 4);
  // The 64-bit folder lies inside App, so each placeholder entry starts one level below its ".."
  // targets.
  TTestHive hive(RegText({{"kelvo64_exepath", App + u"k64" + PathSeparator()}, {"ASCOM_exepath", Drv}},
                         {{"evil.dll", 4}, {"x.dll", 4}, {"ok.dll", 4}, {"up.dll", 4}}));
  // The same escape written with '\', with '/', between quotes, behind a placeholder, and as a ':'
  // stream name.
  const TTexts install_refused{u"..\\evil.dll", u"\"..\\evil.dll\"", u"sub/../../evil.dll",
                               u"{ASCOM}..\\x.dll", u"{KELVO64}..\\..\\x.dll", u"{ASCOM}sub/../../x.dll",
                               u"x.dll:stream", u"{KELVO64}64@..\\up.dll"};
  // "..\App\old.dll" would land back on App's own old.dll and is still refused, so the refusal
  // follows the entry's text, not where it leads.
  const TTexts delete_refused{u"..\\App\\old.dll", u"\\..\\evil.dll", u"{ASCOM}..\\..\\x.dll"};
  std::string manifest = "[LocalFiles]\r\n";
  for (const std::u16string& entry : install_refused)
    manifest += ToUtf8(entry) + "\r\n";
  manifest += "ok.dll\r\n[end]\r\n[DeleteLocalFiles]\r\n";
  for (const std::u16string& entry : delete_refused)
    manifest += ToUtf8(entry) + "\r\n";
  WriteManifest(manifest + "old.dll\r\n[end]\r\n");

  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // The run log is named after the test and lies in the program's folder; it is removed first, so
  // only this run's lines are in it.
  RunLogName = u"update_test-" + FromUtf8(info->name()) + u".log";
  const fs::path run_log = ToFsPath(ExtractFilePath(ProgramPath()) + RunLogName);
  fs::remove(run_log);

  Read(Dl, u"[LocalFiles]", true);
  EXPECT_EQ(lists.FileListOrg, TTexts{Dl + u"ok.dll"});
  EXPECT_EQ(lists.FileListDest, TTexts{App + u"ok.dll"});
  // Refused entries are logged as written and in order; the quoted one keeps its quotes.
  EXPECT_EQ(LinesOf(65184), install_refused);
  EXPECT_EQ(LinesOf(65129), TTexts{});

  lists.Clear();
  host.LogLines.clear();
  Read(App, u"[DeleteLocalFiles]", false);
  EXPECT_EQ(lists.FileListOrg, TTexts{App + u"old.dll"});
  EXPECT_EQ(lists.FileListDest, TTexts{App + u"old.dll"});
  EXPECT_EQ(LinesOf(65184), delete_refused);
  EXPECT_EQ(host.MessageBoxes, TTexts{});

  // The refusals stand in the run log too.
  std::string log = ReadBytes(run_log);
  fs::remove(run_log);
  for (const TTexts* refused : {&install_refused, &delete_refused})
    for (const std::u16string& entry : *refused)
      EXPECT_NE(log.find(ToSystemCodePage(MessageText(65184) + entry) + "\r\n"), std::string::npos)
          << ToUtf8(entry);
}

TEST_F(ManifestReader, AManifestThatCannotBeReadEmptiesBothListsAndShowsTheSystemsText) {
  // The test reads [ExtraLocalFiles] against empty settings; only the manifest read itself fails.
  TTestHive hive(RegText({}, {}));
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int code;  // the system error whose text, alone, is the message
  } cases[] = {
      // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
      {"missing", [] {}, 2},
#ifdef _WIN32
      {"a folder in its place", [&] { fs::create_directories(ToFsPath(Dl + u"current_release.txt")); },
       ERROR_ACCESS_DENIED},
#else
      {"a folder in its place", [&] { fs::create_directories(ToFsPath(Dl + u"current_release.txt")); }, EISDIR},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder case leaves its folder in place, so "missing" has to run before it.
    c.arrange();
    // Pairs of an earlier section go too.
    lists.FileListOrg = {Dl + u"kelvo.exe"};
    lists.FileListDest = {App + u"kelvo.exe"};
    host.LogLines.clear();
    host.MessageBoxes.clear();
    Read(Dl, u"[ExtraLocalFiles]", true);
    EXPECT_EQ(lists.FileListOrg, TTexts{});
    EXPECT_EQ(lists.FileListDest, TTexts{});
    // The text depends on the system's language: it is what the system's formatter gives.
    const std::u16string failure = SystemErrorText(c.code);
    EXPECT_EQ(host.MessageBoxes, TTexts{failure});
    // The log line is message 65126's text followed by the system's text.
    EXPECT_EQ(host.LogLines, TTexts{u"Erreur dans \"LoadFilesToReplace\" -> " + failure});
  }
}
