/*
 * Checks the run stamp and number-padding helpers, separator appending, and the run log that a
 * worker writes. Each log test starts a real worker thread through RunWorker, which pumps a
 * headless host until the worker reports that it ended. It then reads the file back as bytes, and
 * TextsOf splits it into lines with the date-time prefix removed. TRunLogFile names the log after
 * the current test and deletes it before and after, so tests never see each other's files. The
 * last test swaps in a file system whose append throws. It uses this to check that each line
 * reaches the host before the file append.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"
#include "run/exec.h"
#include "support/headless_host.h"
#include "support/temp_dir.h"
#include "support/test_exec.h"

namespace fs = std::filesystem;

// The year keeps its own width (999 stays three digits), every other part gets two digits, and the
// milliseconds (999 in the first case) are dropped.
TEST(RunStamp, PadsEveryPartButTheYear) {
  EXPECT_EQ(MakeRunStamp(TDateTime{2023, 3, 5, 9, 7, 3, 999}), u"2023-03-05-09h07m03s");
  EXPECT_EQ(MakeRunStamp(TDateTime{2024, 1, 1, 0, 0, 0, 0}), u"2024-01-01-00h00m00s");
  EXPECT_EQ(MakeRunStamp(TDateTime{999, 12, 31, 23, 59, 59, 0}), u"999-12-31-23h59m59s");
}

// The selector is a power of ten naming the width: 100 gives two digits, 1000 three. A wider value
// is never cut (123456 at 100), and selectors 10 and 42 add no zero.
TEST(PadNumber, AddsTheZerosItsWidthSelectorNames) {
  struct Case {
    int64_t value, selector;
    const char16_t* expected;
  } cases[] = {
      {7, 100, u"07"},     {12, 100, u"12"},     {123, 100, u"123"},   {0, 100, u"00"},
      {5, 1000, u"005"},   {50, 1000, u"050"},   {500, 1000, u"500"},  {42, 10000, u"0042"},
      {7, 10000, u"0007"}, {4321, 10000, u"4321"}, {3, 100000, u"00003"}, {12345, 100000, u"12345"},
      {7, 10, u"7"},       {7, 42, u"7"},        {123456, 100, u"123456"},
  };
  // The value and selector are streamed so that a failure names its case.
  for (const Case& c : cases)
    EXPECT_EQ(PadNumber(c.value, c.selector), c.expected) << c.value << " at " << c.selector;
}

TEST(IncludeBackslash, AppendsTheSeparatorOnlyWhenMissing) {
  std::u16string folder = u"C:\\App";
  IncludeBackslash(folder);
  // The expected text depends on the platform: "C:\App\" with backslash separators, "C:\App/"
  // otherwise.
  EXPECT_EQ(folder, std::u16string(u"C:\\App") + (PathSeparator() == u'\\' ? u"\\" : u"/"));
  std::u16string ends = u"C:\\App\\";
  IncludeBackslash(ends);
  // A trailing backslash counts as present on every platform, so nothing is appended even where
  // the separator is '/'.
  EXPECT_EQ(ends, u"C:\\App\\");
}

namespace {

// Runs `body` on a real worker with a headless UI thread; returns when the worker is gone.
void RunWorker(THeadlessHost& host, std::function<void(TTestExec&)> body) {
  // The worker sets this flag when it finishes, and the host pumps UI work until it sees it.
  std::atomic<bool> ended{false};
  auto* exec = new TTestExec(host, std::move(body), ended);
  exec->Start();
  // ASSERT inside a void helper only leaves the helper on failure, and the calling test carries
  // on.
  ASSERT_TRUE(host.PumpUntil([&] { return ended.load(); }));
}

// A run log named for this test beside the test program, removed afterwards.
struct TRunLogFile {
  TRunLogFile() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // For example, the first log test gets
    // "update_test-IsCreatedBesideTheProgramAndAppendedLineByLine.log".
    Name = u"update_test-" + FromUtf8(info->name()) + u".log";
    // The log lies in the program's folder, which is where the worker writes a bare file name.
    Path = ToFsPath(ExtractFilePath(ProgramPath()) + Name);
    // The file is removed up front so that a file left by an aborted earlier run cannot add lines
    // to the append checks.
    fs::remove(Path);
  }
  ~TRunLogFile() { fs::remove(Path); }
  std::u16string Name;
  fs::path Path;
};

// The lines of a run log without their date-time prefix.
std::vector<std::string> TextsOf(const std::string& content) {
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < content.size()) {
    // Every line must end in CR LF; a trailing fragment without it fails the expectation and is
    // not returned.
    size_t end = content.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos)
      break;
    std::string line = content.substr(start, end - start);
    size_t sep = line.find(" : ");
    // The first " : " is the date separator, so a text that itself contains " : " is kept whole. A
    // line without one is marked "<undated>", which tells a continuation or blank line apart from
    // a dated line.
    texts.push_back(sep == std::string::npos ? "<undated>" + line : line.substr(sep + 3));
    // The 2 skips the CR LF.
    start = end + 2;
  }
  return texts;
}

}  // namespace

TEST(RunLog, IsCreatedBesideTheProgramAndAppendedLineByLine) {
  TRunLogFile log;
  THeadlessHost host;
  RunWorker(host, [&](TTestExec& exec) {
    exec.FilenameLOG = log.Name;
    exec.Log(u"Effacé : C:\\App\\a.dll");
    // The embedded CR LF is written as is, so "lines" becomes a line of its own without a date,
    // read back as "<undated>lines".
    exec.Log(u"two\r\nlines");
    // A text ending in CR LF produces its dated line plus an empty undated one, which gives the
    // last two expected texts and the double CR LF at the end of the file.
    exec.Log(u"Terminé ....\r\n");
  });
  std::string content = ReadBytes(log.Path);
  // The system code page here is UTF-8 on POSIX; on Windows the ANSI code page.
  std::string accented = ToSystemCodePage(u"Effacé : C:\\App\\a.dll");
  EXPECT_EQ(TextsOf(content), (std::vector<std::string>{accented, "two", "<undated>lines",
                                                         ToSystemCodePage(u"Terminé ...."), "<undated>"}));
  EXPECT_EQ(content.substr(content.size() - 4), "\r\n\r\n") << "the closing line leaves a blank line";
  // Only the first six characters of today's regional date text are compared against the start of
  // the file.
  std::string date = ToSystemCodePage(DateTimeText(LocalNow())).substr(0, 6);
  EXPECT_EQ(content.substr(0, 6), date) << "each line starts with the regional date";
  // The host receives the texts unsplit and with their own CR LF, while only the file splits them.
  EXPECT_EQ(host.LogLines, (std::vector<std::u16string>{u"Effacé : C:\\App\\a.dll", u"two\r\nlines",
                                                         u"Terminé ....\r\n"}));
}

TEST(RunLog, ASecondRunInTheSameSecondAppendsToTheSameFile) {
  TRunLogFile log;
  // Each run has its own host and worker but the same file name, so the second run's line must
  // follow the first.
  for (int run = 0; run < 2; ++run) {
    THeadlessHost host;
    RunWorker(host, [&](TTestExec& exec) {
      exec.FilenameLOG = log.Name;
      exec.Log(u"run " + IntToText(run));
    });
  }
  // Two lines, in run order, show that the second run appended to the file and did not recreate
  // it.
  EXPECT_EQ(TextsOf(ReadBytes(log.Path)), (std::vector<std::string>{"run 0", "run 1"}));
}

TEST(RunLog, AFileThatCannotBeWrittenLosesOnlyTheFileLine) {
  THeadlessHost host;
  // Any message box fails the test: a log file that cannot be written is not reported to the user.
  host.OnMessageBox = [](const std::u16string&) { ADD_FAILURE() << "no message box"; };
  bool went_on = false;
  RunWorker(host, [&](TTestExec& exec) {
    // A folder that does not exist: the open fails for real on every platform.
    exec.FilenameLOG = u"no-such-folder" + std::u16string(1, PathSeparator()) + u"update.log";
    exec.Log(u"still shown");
    // Reaching this line shows that Log returned normally after the failed open.
    went_on = true;
  });
  EXPECT_TRUE(went_on);
  EXPECT_EQ(host.LogLines, std::vector<std::u16string>{u"still shown"});
  EXPECT_TRUE(host.MessageBoxes.empty());
}

TEST(RunLog, TheDetailsLineIsHandedOverBeforeTheFileLineIsWritten) {
  // A file system that records, at the moment of each append, what the details log held.
  struct TWatchingFileSystem : TFileSystem {
    THeadlessHost* host = nullptr;
    std::vector<size_t> details_at_write;
    bool FileExists(const std::u16string&) override { return false; }
    bool FolderExists(const std::u16string&) override { return false; }
    std::optional<int64_t> FileSize(const std::u16string&) override { return std::nullopt; }
    std::string ReadFile(const std::u16string&) override { return {}; }
    // The number of lines the host held at the time of each append is recorded, and the throw then
    // checks that an append failure is absorbed as well.
    void AppendToFile(const std::u16string&, std::string_view) override {
      details_at_write.push_back(host->LogLines.size());
      throw std::runtime_error("disk full");
    }
    void EraseFile(const std::u16string&) override {}
    void RenameFile(const std::u16string&, const std::u16string&) override {}
    void MoveReplacing(const std::u16string&, const std::u16string&) override {}
    void Copy(const std::u16string&, const std::u16string&) override {}
  } files;
  THeadlessHost host;
  files.host = &host;
  // While scoped lives, the worker's appends go through files, as details_at_write shows.
  TScopedFileSystem scoped(files);
  RunWorker(host, [&](TTestExec& exec) {
    exec.FilenameLOG = u"update_x.log";
    exec.Log(u"one");
    exec.Log(u"two");
  });
  // A count of 1 at the first append means "one" was already handed to the host. A second entry
  // means the throw on the first append did not stop the next Log.
  EXPECT_EQ(files.details_at_write, (std::vector<size_t>{1, 2}));
}
