#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "lang/messages.h"
#include "platform/path.h"
#include "platform/text.h"
#include "run/exec.h"
#include "support/headless_host.h"
#include "support/recording_system.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "support/test_hive.h"

namespace fs = std::filesystem;

namespace {

// A .reg string value holding `text` between the double quotes the store expects.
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

// An installation, a download folder with its manifest, and the hive that names them.
class RunSequence : public testing::Test {
protected:
  RunSequence()
      : install(dir.Folder() + u"install" + Sep()),
        download(dir.Folder() + u"download" + Sep()),
        kelvo64(dir.Folder() + u"kelvo64" + Sep()),
        ascom(dir.Folder() + u"ascom" + Sep()),
        scoped_system(system) {
    for (const auto& folder : {install, download, kelvo64, ascom})
      fs::create_directories(ToFsPath(folder));
  }

  static std::u16string Sep() { return std::u16string(1, PathSeparator()); }

  void Put(const std::u16string& path, const std::string& bytes) {
    fs::create_directories(ToFsPath(path).parent_path());
    WriteBytes(ToFsPath(path), bytes);
  }
  std::string Get(const std::u16string& path) { return ReadBytes(ToFsPath(path)); }
  bool Exists(const std::u16string& path) { return fs::exists(ToFsPath(path)); }

  // The hive: the folders, and the sizes of every file now in the download folder.
  void WriteHive(bool with_exec_path = true, const std::string& extra = "") {
    std::string reg = "Windows Registry Editor Version 5.00\r\n\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n";
    if (with_exec_path)
      reg += RegText("ExecPath", install);
    reg += RegText("FilesPath", download);
    reg += RegText("kelvo64_exepath", kelvo64);
    reg += RegText("ASCOM_exepath", ascom);
    reg += extra;
    reg += "\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates\\files]\r\n";
    for (const auto& entry : fs::recursive_directory_iterator(ToFsPath(download)))
      if (entry.is_regular_file())
        reg += RegSize(entry.path().filename().string(), entry.file_size());
    hive.Load(reg);
  }

  // A release of version 2: the main program (the stand-in), a library in a subfolder,
  // a 64-bit program, an ASCOM driver, and a file to retire.
  void MakeRelease(bool with_main_program = true) {
    Put(install + u"kelvo.exe", ReadBytes(StandInPath()));
    Put(install + u"plugins" + Sep() + u"chart.dll", "chart v1");
    Put(install + u"plugins" + Sep() + u"old.dll", "old v1");
    Put(kelvo64 + u"kelvo.exe", "kelvo64 v1");
    std::string manifest = "Release 2\r\n[LocalFiles]\r\n";
    if (with_main_program) {
      Put(download + u"kelvo.exe", ReadBytes(StandInPath()));
      manifest += "kelvo.exe\r\n";
    }
    Put(download + u"plugins" + Sep() + u"chart.dll", "chart v2");
    Put(download + u"kelvo64@.exe", "kelvo64 v2");
    Put(download + u"focuser.dll", "focuser v2");
    manifest += "\"plugins\\chart.dll\"\r\n{KELVO64}kelvo64@.exe\r\n[end]\r\n\r\n"
                "[ExtraLocalFiles]\r\n{ASCOM}focuser.dll\r\n[END]\r\n"
                "[DeleteLocalFiles]\r\nplugins\\old.dll\r\n[end]\r\n";
    Put(download + u"current_release.txt", manifest);
    WriteHive();
  }

  // Runs one update on a real worker, the test playing the UI thread, and returns the
  // texts of its run log.
  std::vector<std::u16string> RunUpdate() {
    std::atomic<bool> ended{false};
    std::u16string log_name;
    auto* exec = new TExec(host);
    worker = exec;
    exec->OnTerminate = [&](TThread* t) {
      log_name = static_cast<TExec*>(t)->FilenameLOG;
      ended = true;
    };
    exec->Start();
    EXPECT_TRUE(host.PumpUntil([&] { return ended.load(); }, 120000));
    worker = nullptr;
    fs::path log_path = ToFsPath(ExtractFilePath(ProgramPath()) + log_name);
    std::string content = ReadBytes(log_path);
    fs::remove(log_path);
    std::vector<std::u16string> texts;
    size_t start = 0;
    while (start < content.size()) {
      size_t end = content.find("\r\n", start);
      if (end == std::string::npos)
        end = content.size();
      std::u16string line = FromSystemCodePage(content.substr(start, end - start));
      size_t sep = line.find(u" : ");
      texts.push_back(sep == std::u16string::npos ? line : line.substr(sep + 3));
      start = end + 2;
    }
    return texts;
  }

  TTempDir dir;
  std::u16string install, download, kelvo64, ascom;
  TTestHive hive{""};
  THeadlessHost host;
  TRecordingSystem system;
  TScopedSystem scoped_system;
  std::atomic<TExec*> worker{nullptr};
};

}  // namespace
