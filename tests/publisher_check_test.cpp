// Only programs from the installation's own publisher are installed (Windows): the
// signature seam on signed, unsigned and altered files, and whole runs over a signed or an
// unsigned installation. The programs are the build's own, signed when built
// (scripts/sign-test-programs) by two self-signed publishers, a and b. Wine accepts a
// self-signed chain, so these show the signer's subject and the digest; Windows also
// refuses a signer that does not chain to a trusted root.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>
#include <filesystem>
#include <optional>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/path.h"
#include "platform/signature.h"
#include "support/held_file.h"
#include "support/hooked_file_system.h"
#include "support/whole_run.h"

namespace fs = std::filesystem;

namespace {

std::u16string M(TMessageNumber number) { return MessageText(number); }

std::u16string Signed(const std::u16string& name) { return ExtractFilePath(ProgramPath()) + u"signed\\" + name; }

std::string SignedBytes(const std::u16string& name) { return ReadBytes(ToFsPath(Signed(name))); }

}  // namespace

TEST(Signature, NamesTheSignerAndWhetherTheSignatureStillHolds) {
  const std::optional<std::string> a = EmbeddedSignerSubject(Signed(u"kelvo-v1-a.exe"));
  const std::optional<std::string> b = EmbeddedSignerSubject(Signed(u"kelvo-v2-b.exe"));
  ASSERT_TRUE(a && b) << "the signed programs are built into signed/ beside the test program";
  EXPECT_NE(a->find("Kelvo test publisher a"), std::string::npos) << "the encoded subject holds its common name";
  EXPECT_NE(a, b);

  TTempDir dir;
  WriteBytes(dir.path() / "notes.txt", "not a program");
  struct Case {
    std::u16string file;
    std::optional<std::string> embedded, verified;
  } cases[] = {
      {Signed(u"kelvo-v2-a.exe"), a, a},
      {Signed(u"library-a.dll"), a, a},
      {Signed(u"kelvo-v2-b.exe"), b, b},
      {Signed(u"kelvo-v2-a-altered.exe"), a, std::nullopt},  // the signature is there, its digest fails
      {Signed(u"kelvo-v2-unsigned.exe"), std::nullopt, std::nullopt},
      {Signed(u"library-unsigned.dll"), std::nullopt, std::nullopt},
      {dir.File(u"notes.txt"), std::nullopt, std::nullopt},
      {dir.File(u"missing.exe"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EmbeddedSignerSubject(c.file), c.embedded) << ToUtf8(c.file);
    EXPECT_EQ(VerifiedSignerSubject(c.file), c.verified) << ToUtf8(c.file);
  }
}

namespace {

// The files of one case, named after the programs in signed/; a data file may hold a
// program's bytes.
struct TSigningCase {
  const char* Name;
  std::u16string InstalledMain, NewMain, NewLibrary;
  std::optional<std::u16string> DataFile;  // text unless it holds a program
  std::vector<std::u16string> Refused;     // download names, in list order
};

// A release of a signed or unsigned installation: its main program, a library and a data
// file of its own, beside the text files of TWholeRun (no programs: never checked).
class PublisherCheck : public testing::Test, protected TWholeRun {
protected:
  PublisherCheck() {
    MakeRelease(/*with_main_program=*/true, /*runnable_main=*/false);
    std::string manifest = Get(download + u"current_release.txt");
    manifest.replace(manifest.find("{ASCOM}focuser.dll\r\n"), 0, "{ASCOM}focuser.dat\r\n");
    Put(download + u"current_release.txt", manifest);
    ReleaseFiles.push_back({ascom + u"focuser.dat", std::nullopt, "", std::nullopt, download + u"focuser.dat"});
    system.MainAppRunning = false;
    system.LaunchResult = 42;
  }

  TReleaseFile& File(const std::u16string& installed) {
    return *std::find_if(ReleaseFiles.begin(), ReleaseFiles.end(),
                         [&](const TReleaseFile& f) { return f.Installed == installed; });
  }
  void Install(const std::u16string& installed, const std::string& bytes) {
    Put(installed, bytes);
    File(installed).Previous = bytes;
  }
  void Download(const std::u16string& installed, const std::string& bytes) {
    Put(File(installed).Download, bytes);
    File(installed).Fresh = bytes;
  }

  void Prepare(const TSigningCase& c) {
    Install(install + u"kelvo.exe", SignedBytes(c.InstalledMain));
    Download(install + u"kelvo.exe", SignedBytes(c.NewMain));
    Download(ascom + u"focuser.dll", SignedBytes(c.NewLibrary));
    Download(ascom + u"focuser.dat", c.DataFile ? SignedBytes(*c.DataFile) : "focuser settings v2");
    WriteHive();
  }

  std::optional<std::string> Content(const std::u16string& path) {
    if (!fs::is_regular_file(ToFsPath(path)))
      return std::nullopt;
    return Get(path);
  }

  // The run's lines that refuse a file, with the download they name.
  static std::vector<std::u16string> RefusalLines(const std::vector<std::u16string>& log) {
    std::vector<std::u16string> lines;
    std::copy_if(log.begin(), log.end(), std::back_inserter(lines),
                 [](const std::u16string& line) { return line.starts_with(M(65191)); });
    return lines;
  }

  void ExpectInstalled(const std::vector<std::u16string>& log) {
    for (const TReleaseFile& file : ReleaseFiles)
      EXPECT_EQ(Content(file.Installed), file.Fresh) << ToUtf8(file.Installed);
    EXPECT_EQ(RefusalLines(log), std::vector<std::u16string>{});
    EXPECT_TRUE(host.MessageBoxes.empty());
    EXPECT_TRUE(host.Close_this_app);
  }

  // Nothing installed changed, each refused download named once in the log and in the
  // report, the previous main program started again, the window left open on the report.
  void ExpectRefused(const std::vector<std::u16string>& refused, const std::vector<std::u16string>& log) {
    for (const TReleaseFile& file : ReleaseFiles) {
      EXPECT_EQ(Content(file.Installed), file.Previous) << ToUtf8(file.Installed);
      EXPECT_EQ(Content(file.Installed + u".old"), std::nullopt) << ToUtf8(file.Installed);
    }
    for (const std::u16string& folder : InstalledFolders())
      for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(folder)))
        EXPECT_EQ(entry.path().string().find(".~"), std::string::npos) << "left: " << entry.path().string();
    std::vector<std::u16string> lines;
    for (const std::u16string& name : refused)
      lines.push_back(M(65191) + download + name);
    EXPECT_EQ(RefusalLines(log), lines);
    std::u16string report;
    for (const std::u16string& line : lines)
      report += (report.empty() ? u"" : u"\r\n") + line;
    EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{report});
    EXPECT_TRUE(host.Status().starts_with(M(65139))) << ToUtf8(host.Status());
    EXPECT_EQ(system.Launches, std::vector<std::u16string>{install + u"kelvo.exe"});
    EXPECT_FALSE(host.Close_this_app);
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::u16string& line) {
      return line.starts_with(M(65161)) || line.starts_with(M(65123)) || line.starts_with(M(65148));
    })) << "an installed file was touched, or the retired ones handled";
  }
};

class PublisherCheckCases : public PublisherCheck, public testing::WithParamInterface<TSigningCase> {};

}  // namespace

TEST_P(PublisherCheckCases, InstallsOnlyProgramsTheInstallationsPublisherSigned) {
  const TSigningCase& c = GetParam();
  Prepare(c);
  std::vector<std::u16string> log = RunUpdate();
  if (c.Refused.empty())
    ExpectInstalled(log);
  else
    ExpectRefused(c.Refused, log);
}

INSTANTIATE_TEST_SUITE_P(
    , PublisherCheckCases,
    testing::Values(
        TSigningCase{"SignedByThePublisher", u"kelvo-v1-a.exe", u"kelvo-v2-a.exe", u"library-a.dll", {}, {}},
        TSigningCase{"AnUnsignedProgram", u"kelvo-v1-a.exe", u"kelvo-v2-unsigned.exe", u"library-a.dll", {},
                     {u"kelvo.exe"}},
        TSigningCase{"AnotherPublisher", u"kelvo-v1-a.exe", u"kelvo-v2-b.exe", u"library-a.dll", {}, {u"kelvo.exe"}},
        TSigningCase{"OneByteChangedAfterSigning", u"kelvo-v1-a.exe", u"kelvo-v2-a-altered.exe", u"library-a.dll",
                     {}, {u"kelvo.exe"}},
        TSigningCase{"ANewUnsignedLibrary", u"kelvo-v1-a.exe", u"kelvo-v2-a.exe", u"library-unsigned.dll", {},
                     {u"focuser.dll"}},
        TSigningCase{"AnUnsignedLibraryUnderADataName", u"kelvo-v1-a.exe", u"kelvo-v2-a.exe", u"library-a.dll",
                     u"library-unsigned.dll", {u"focuser.dat"}},
        TSigningCase{"EveryRefusedFileIsNamed", u"kelvo-v1-a.exe", u"kelvo-v2-b.exe", u"library-unsigned.dll", {},
                     {u"kelvo.exe", u"focuser.dll"}},
        TSigningCase{"AnUnsignedInstallationChecksNothing", u"kelvo-v1-unsigned.exe", u"kelvo-v2-unsigned.exe",
                     u"library-unsigned.dll", u"library-unsigned.dll", {}}),
    [](const testing::TestParamInfo<TSigningCase>& info) { return std::string(info.param.Name); });

TEST_F(PublisherCheck, TheFirstSignedReleasePinsThePublisher) {
  Prepare({"", u"kelvo-v1-unsigned.exe", u"kelvo-v2-a.exe", u"library-a.dll", {}, {}});
  ExpectInstalled(RunUpdate());

  // The next release, from another publisher, over what the first one installed.
  const std::u16string main_program = install + u"kelvo.exe";
  Put(download + u"kelvo.exe", SignedBytes(u"kelvo-v2-b.exe"));
  WriteHive();
  host.MessageBoxes.clear();
  std::vector<std::u16string> log = RunUpdate();
  EXPECT_EQ(RefusalLines(log), std::vector<std::u16string>{M(65191) + download + u"kelvo.exe"});
  EXPECT_EQ(Content(main_program), SignedBytes(u"kelvo-v2-a.exe"));
  EXPECT_EQ(Content(main_program + u".old"), SignedBytes(u"kelvo-v1-unsigned.exe"));
  EXPECT_EQ(host.MessageBoxes, std::vector<std::u16string>{M(65191) + download + u"kelvo.exe"});
}

// Another program that swaps a download for an unsigned program while it is copied, and
// back once the copy is made, must not get it installed: what is checked is the copy that
// would be installed, neither the download before its copy nor after.
TEST_F(PublisherCheck, ADownloadSwappedWhileItIsCopiedIsRefused) {
  Prepare({"", u"kelvo-v1-a.exe", u"kelvo-v2-a.exe", u"library-a.dll", {}, {}});
  const std::u16string main_download = download + u"kelvo.exe";
  THookedFileSystem files;
  auto swap = [&](const char* name) {
    return [&, name](const std::string& operation, const std::u16string& from, const std::u16string&) {
      if (operation == "Copy" && from == main_download)
        WriteBytes(ToFsPath(from), SignedBytes(FromUtf8(name)));
    };
  };
  files.Before = swap("kelvo-v2-unsigned.exe");
  files.After = swap("kelvo-v2-a.exe");
  std::vector<std::u16string> log;
  {
    TScopedFileSystem scoped(files);
    log = RunUpdate();
  }
  ExpectRefused({u"kelvo.exe"}, log);
}
// A main program whose signature cannot be read must not pass for unsigned, which would
// turn the check off: nothing is installed, and the report says why.
TEST_F(PublisherCheck, AMainProgramThatCannotBeReadInstallsNothing) {
  Prepare({"", u"kelvo-v1-a.exe", u"kelvo-v2-a.exe", u"library-unsigned.dll", {}, {}});
  const std::u16string main_program = install + u"kelvo.exe";
  std::vector<std::u16string> log;
  {
    THeldFile held(main_program);
    log = RunUpdate();
  }
  for (const TReleaseFile& file : ReleaseFiles)
    EXPECT_EQ(Content(file.Installed), file.Previous) << ToUtf8(file.Installed);
  ASSERT_EQ(host.MessageBoxes.size(), 1u);
  EXPECT_TRUE(host.MessageBoxes[0].starts_with(M(65186) + main_program + u"\r\n")) << ToUtf8(host.MessageBoxes[0]);
  EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::u16string& line) {
    return line.starts_with(M(65161)) || line.starts_with(M(65123));
  })) << "an installed file was touched";
}

#endif
