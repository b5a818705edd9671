/*
 * Builds a whole update scenario in a temporary folder and runs the real worker over it. The
 * constructor creates four folders. MakeRelease puts the previous versions into the installed
 * folders, puts the new versions and a manifest into the download folder, then calls WriteHive.
 * WriteHive records the folders and the size of each downloaded file in the test hive, so anything
 * added to the download folder afterwards goes unrecorded until WriteHive runs again. RunUpdateLog
 * starts a TExec, pumps the host until it terminates, and returns the run log, deleting it
 * afterwards.
 */
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/text.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/kelvo_standin.h"

namespace fs = std::filesystem;

std::string RegText(const std::string& name, const std::u16string& text) {
  std::string data = "\"" + ToUtf8(text) + "\"";
  std::string escaped;
  for (char c : data) {
    if (c == '\\' || c == '"')
      escaped += '\\';
    escaped += c;
  }
  return "\"" + name + "\"=\"" + escaped + "\"\r\n";
}

std::string RegSize(const std::string& name, uintmax_t size) {
  return "\"" + name + "\"=\"" + std::to_string(size) + "\"\r\n";
}

std::vector<std::u16string> RunLogTexts(const std::string& content) {
  std::vector<std::u16string> texts;
  size_t start = 0;
  while (start < content.size()) {
    // The last line may lack CRLF. A trailing CRLF adds no empty entry, because start then equals
    // the size and the loop ends.
    size_t end = content.find("\r\n", start);
    if (end == std::string::npos)
      end = content.size();
    std::u16string line = FromSystemCodePage(content.substr(start, end - start));
    size_t sep = line.find(u" : ");
    // Keeps the text after the first " : ", so "10:00:01 : Done" gives "Done"; a line without the
    // separator is kept whole.
    texts.push_back(sep == std::u16string::npos ? line : line.substr(sep + 3));
    start = end + 2;
  }
  return texts;
}

// The header declares dir before the folders and system before scoped_system, so both are ready
// when used here.
TWholeRun::TWholeRun()
    : install(dir.Folder() + u"install" + Sep()),
      download(dir.Folder() + u"download" + Sep()),
      kelvo64(dir.Folder() + u"kelvo64" + Sep()),
      ascom(dir.Folder() + u"ascom" + Sep()),
      scoped_system(system) {
  for (const auto& folder : {install, download, kelvo64, ascom})
    fs::create_directories(ToFsPath(folder));
}

std::u16string TWholeRun::Sep() { return std::u16string(1, PathSeparator()); }

void TWholeRun::Put(const std::u16string& path, const std::string& bytes) {
  fs::create_directories(ToFsPath(path).parent_path());
  WriteBytes(ToFsPath(path), bytes);
}

std::string TWholeRun::Get(const std::u16string& path) { return ReadBytes(ToFsPath(path)); }

bool TWholeRun::Exists(const std::u16string& path) { return fs::exists(ToFsPath(path)); }

void TWholeRun::WriteHive(bool with_exec_path, const std::string& extra) {
  std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n";
  if (with_exec_path)
    reg += RegText("ExecPath", install);
  reg += RegText("FilesPath", download);
  reg += RegText("kelvo64_exepath", kelvo64);
  reg += RegText("ASCOM_exepath", ascom);
  reg += extra;
  reg += "\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\r\n";
  // The walk is recursive but records bare file names only, so download\plugins\chart.dll is
  // entered as "chart.dll".
  for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(download)))
    if (entry.is_regular_file())
      reg += RegSize(entry.path().filename().string(), entry.file_size());
  hive.Load(reg);
}

void TWholeRun::MakeRelease(bool with_main_program, bool runnable_main) {
  const std::string standin = runnable_main ? ReadBytes(ToFsPath(StandInProgram())) : "";
  const std::string main_v1 = runnable_main ? standin : "kelvo v1";
  // Bytes after the end of a program do not keep it from running.
  const std::string main_v2 = runnable_main ? standin + "kelvo v2" : "kelvo v2, a longer version";
  const std::u16string chart = u"plugins" + Sep() + u"chart.dll", old = u"plugins" + Sep() + u"old.dll";
  // The main program must stay at index 0, because the code below fills in its Fresh and Download.
  ReleaseFiles = {
      {install + u"kelvo.exe", main_v1, std::nullopt, std::nullopt, u""},
      {install + chart, "chart v1", "chart v2", std::nullopt, download + chart},
      {kelvo64 + u"kelvo.exe", "kelvo64 v1", "kelvo64 v2", std::nullopt, download + u"kelvo64@.exe"},
      {ascom + u"focuser.dll", std::nullopt, "focuser v2", std::nullopt, download + u"focuser.dll"},
      {install + old, "old v1", std::nullopt, std::nullopt, u""},
  };
  // Only entries with a previous version are written, which leaves focuser.dll as a new file.
  for (const TReleaseFile& file : ReleaseFiles)
    if (file.Previous)
      Put(file.Installed, *file.Previous);
  std::string manifest = "Release 2\r\n[LocalFiles]\r\n";
  if (with_main_program) {
    ReleaseFiles[0].Fresh = main_v2;
    ReleaseFiles[0].Download = download + u"kelvo.exe";
    Put(download + u"kelvo.exe", main_v2);
    // Downloaded as a program: the exchange keeps a source's mode bits.
    fs::permissions(ToFsPath(download + u"kelvo.exe"), fs::perms::owner_all, fs::perm_options::add);
    manifest += "kelvo.exe\r\n";
  }
  Put(download + chart, "chart v2");
  Put(download + u"kelvo64@.exe", "kelvo64 v2");
  Put(download + u"focuser.dll", "focuser v2");
  // The markers vary in letter case, chart.dll is quoted, and the 64-bit program and the driver
  // carry folder prefixes.
  manifest += "\"plugins\\chart.dll\"\r\n{KELVO64}kelvo64@.exe\r\n[end]\r\n\r\n"
              "[ExtraLocalFiles]\r\n{ASCOM}focuser.dll\r\n[END]\r\n"
              "[DeleteLocalFiles]\r\nplugins\\old.dll\r\n[end]\r\n";
  Put(download + u"current_release.txt", manifest);
  // WriteHive comes last, so every downloaded file has its size recorded, the manifest included.
  WriteHive();
}

std::string TWholeRun::RunUpdateLog() {
  std::atomic<bool> ended{false};
  std::u16string log_name;
  auto* exec = new TExec(host);
  // Published through an atomic so that other threads can see the running worker.
  worker = exec;
  exec->OnTerminate = [&](TThread* t) {
    log_name = static_cast<TExec*>(t)->FilenameLOG;
    ended = true;
  };
  exec->Start();
  // EXPECT rather than ASSERT, so a timed-out run still has its log read.
  EXPECT_TRUE(host.PumpUntil([&] { return ended.load(); }, 120000));
  worker = nullptr;
  // The log's name comes from the worker and is resolved against the running program's folder.
  fs::path log_path = ToFsPath(ExtractFilePath(ProgramPath()) + log_name);
  std::string content = fs::exists(log_path) ? ReadBytes(log_path) : std::string();
  std::error_code ignored;
  fs::remove(log_path, ignored);
  return content;
}
