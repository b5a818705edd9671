// The exchange and deletion of installed files on real folders: every log line, the
// backup, the restore of the installed file, the dry run and the absorbed failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>

#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/text.h"
#include "run/exec.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/headless_host.h"
#include "support/hooked_file_system.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::u16string M(TMessageNumber number) { return MessageText(number); }

// The real system, except that a debugger is attached: the dry run.
class TDebuggedSystem : public TSystem {
public:
  bool IsDebuggerAttached() override { return true; }
  bool IsWow64Process() override { return RealSystem().IsWow64Process(); }
  bool NamedMarkerExists(const std::u16string& name) override {
    return RealSystem().NamedMarkerExists(name);
  }
  bool ProcessRunning(const std::u16string& name) override { return RealSystem().ProcessRunning(name); }
  int ShellOpen(void* owner, const std::u16string& file, const std::u16string& folder) override {
    return RealSystem().ShellOpen(owner, file, folder);
  }
  void Pause(int ms) override { RealSystem().Pause(ms); }
};

void MakeReadOnly(const std::u16string& path, bool read_only) {
  fs::permissions(ToFsPath(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

class FileExchange : public testing::Test {
protected:
  FileExchange() {
    fs::create_directories(temp.path() / "dl");
    fs::create_directories(temp.path() / "app");
  }

  void Put(const std::u16string& path, const std::string& bytes) { WriteBytes(ToFsPath(path), bytes); }

  // The content of a file, or nothing when there is no such file.
  std::optional<std::string> Content(const std::u16string& path) {
    if (!fs::is_regular_file(ToFsPath(path)))
      return std::nullopt;
    return ReadBytes(ToFsPath(path));
  }

  // Every name in the install folder.
  std::set<std::string> AppFolder() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path() / "app"))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::vector<std::u16string> Exchange(const std::u16string& s, const std::u16string& d) {
    host.LogLines.clear();
    exec.ExchangeFile(s, d);
    return host.LogLines;
  }

  std::vector<std::u16string> Delete(const std::u16string& f) {
    host.LogLines.clear();
    exec.DeleteFile(f);
    return host.LogLines;
  }

  TTempDir temp;
  THeadlessHost host;
  TExec exec{host};
  const std::u16string S = temp.Folder() + u"dl" + PathSeparator() + u"kelvo.exe";
  const std::u16string D = temp.Folder() + u"app" + PathSeparator() + u"kelvo.exe";
  const std::u16string B = D + u".old";
  const std::u16string CopyLine = M(65123) + S + u" en " + D;
  const std::u16string FailedCopyLine = M(65133) + S + u" en " + D;
  const std::u16string OkLine = u"OK \r\n";
};

}  // namespace

TEST_F(FileExchange, InstallsANewFileWithoutABackup) {
  Put(S, "new version");
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{M(65156) + D, CopyLine, M(65124), OkLine}));
  EXPECT_EQ(Content(D), "new version");
  EXPECT_EQ(exec.FileCopied, 1);
  EXPECT_EQ(AppFolder(), std::set<std::string>{"kelvo.exe"});
}

TEST_F(FileExchange, KeepsThePreviousFileAsTheOnlyBackup) {
  Put(S, "new version");
  Put(D, "previous");
  Put(B, "older");
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{
                                M(65155) + B, M(65144), M(65161) + D + M(65162) + B, M(65145),
                                CopyLine, M(65124), OkLine}));
  EXPECT_EQ(Content(D), "new version");
  EXPECT_EQ(Content(B), "previous");
  EXPECT_EQ(exec.FileCopied, 1);
  EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
}

TEST_F(FileExchange, TheSamePairTwiceLeavesTheNewFileUnderBothNames) {
  Put(S, "new version");
  Put(D, "previous");
  Exchange(S, D);
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{
                                M(65155) + B, M(65144), M(65161) + D + M(65162) + B, M(65145),
                                CopyLine, M(65124), OkLine}));
  EXPECT_EQ(Content(D), "new version");
  EXPECT_EQ(Content(B), "new version");
  EXPECT_EQ(exec.FileCopied, 2);
}

// Without a new file to put in place, the installed file stays; the backup holds it too.
TEST_F(FileExchange, AVanishedSourceLeavesThePreviousFileInstalled) {
  Put(D, "previous");
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{M(65161) + D + M(65162) + B, M(65145),
                                                         M(65156) + S}));
  EXPECT_EQ(Content(D), "previous");
  EXPECT_EQ(Content(B), "previous");
  EXPECT_EQ(exec.FileCopied, 0);
  EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
}

TEST_F(FileExchange, AFailingCopyOrRenameLeavesWholeFilesAndNoPartialOne) {
  // Each copy stops half-way (a full disk), or the rename of a complete copy to its name
  // is refused: the new file's, and the backup's (a copy on a file system without hard
  // links).
  struct Case {
    const char* failing;
    bool of_backup;  // the operation on the backup rather than on the new file
  } cases[] = {{"Copy", false}, {"MoveReplacing", false}, {"Copy", true}, {"RenameFile", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failing) + (c.of_backup ? " of the backup" : " of the new file"));
    Put(S, "new version");
    Put(D, "previous");
    fs::remove(ToFsPath(B));
    THookedFileSystem files;
    files.Before = [&](const std::string& operation, const std::u16string& from, const std::u16string& to) {
      if (operation == "LinkFile" && c.of_backup)
        ThrowOsError(1, to);
      if (operation != c.failing || (operation == "Copy" && from != (c.of_backup ? D : S)))
        return;
      if (operation == "Copy")
        WriteBytes(ToFsPath(to), "half");
      ThrowOsError(PathSeparator() == u'\\' ? 112 : 28, to);  // the disk is full
    };
    TScopedFileSystem scoped(files);
    int copied_before = exec.FileCopied;
    std::vector<std::u16string> lines = Exchange(S, D);
    if (c.of_backup) {
      // Without a backup the new file is still installed, as after a refused rename.
      EXPECT_EQ(lines, (std::vector<std::u16string>{M(65161) + D + M(65162) + B, M(65140) + D, CopyLine,
                                                    M(65124), OkLine}));
      EXPECT_EQ(Content(D), "new version");
      EXPECT_EQ(Content(B), std::nullopt);
      EXPECT_EQ(AppFolder(), std::set<std::string>{"kelvo.exe"}) << "a temporary file was left";
    } else {
      EXPECT_EQ(lines, (std::vector<std::u16string>{M(65161) + D + M(65162) + B, M(65145), CopyLine,
                                                    FailedCopyLine, OkLine}));
      EXPECT_EQ(Content(D), "previous");
      EXPECT_EQ(Content(B), "previous");
      EXPECT_EQ(exec.FileCopied, copied_before);
      EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"})) << "a temporary file was left";
    }
  }
}

TEST_F(FileExchange, AnOlderBackupThatCannotBeErasedStaysAndThePreviousFileIsLost) {
  Put(S, "new version");
  Put(D, "previous");
  Put(B, "older");
  MakeReadOnly(B, true);
  std::vector<std::u16string> lines = Exchange(S, D);
  MakeReadOnly(B, false);
  EXPECT_EQ(lines, (std::vector<std::u16string>{M(65155) + B, M(65141) + B + M(65142),
                                                M(65161) + D + M(65162) + B, M(65140) + D,
                                                CopyLine, M(65124), OkLine}));
  EXPECT_EQ(Content(D), "new version");
  EXPECT_EQ(Content(B), "older");
  EXPECT_EQ(exec.FileCopied, 1);
  EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
}

TEST_F(FileExchange, AReadOnlySourceLeavesNoTemporaryFileWhenItCannotBePlaced) {
  Put(S, "new version");
  Put(D, "previous");
  MakeReadOnly(S, true);
  THookedFileSystem files;
  files.Before = [&](const std::string& operation, const std::u16string& from, const std::u16string&) {
    if (operation == "MoveReplacing")
      ThrowOsError(5, from);
  };
  {
    TScopedFileSystem scoped(files);
    Exchange(S, D);
  }
  MakeReadOnly(S, false);
  EXPECT_EQ(Content(D), "previous");
  EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
}

TEST_F(FileExchange, ADryRunLogsEverythingAndChangesNothing) {
  Put(S, "new version");
  Put(D, "previous");
  Put(B, "older");
  TDebuggedSystem debugged;
  TScopedSystem scoped(debugged);
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{
                                M(65155) + B, M(65144), M(65161) + D + M(65162) + B, M(65145),
                                CopyLine, M(65124), OkLine}));
  EXPECT_EQ(exec.FileCopied, 1);
  EXPECT_EQ(Content(S), "new version");
  EXPECT_EQ(Content(D), "previous");
  EXPECT_EQ(Content(B), "older");
  EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
}

TEST_F(FileExchange, AFailureOutsideTheStepsEndsTheCallWithOneLine) {
  Put(S, "new version");
  Put(D, "previous");
  THookedFileSystem files;
  files.Before = [&](const std::string& operation, const std::u16string&, const std::u16string&) {
    if (operation == "FileExists")
      throw Exception(u"no such drive");
  };
  TScopedFileSystem scoped(files);
  EXPECT_EQ(Exchange(S, D), std::vector<std::u16string>{S + u" Pb général -> no such drive"});
  EXPECT_EQ(Delete(D), std::vector<std::u16string>{D + u" Pb général -> no such drive"});
  EXPECT_EQ(Content(D), "previous");
}

#ifdef _WIN32
namespace {
// Holds a file open without sharing, in a process of its own, while it lives.
class THeldFile {
public:
  explicit THeldFile(const std::u16string& path)
      : stop_(path + u".stop"),
        holder_(ExtractFilePath(ProgramPath()) + u"file_holder.exe", {path, path + u".ready", stop_}) {
    if (!Eventually([&] { return fs::exists(ToFsPath(path + u".ready")); }))
      throw std::runtime_error("the file holder did not start");
    fs::remove(ToFsPath(path + u".ready"));
  }
  ~THeldFile() {
    WriteBytes(ToFsPath(stop_), "");
    holder_.Wait(60000);
    fs::remove(ToFsPath(stop_));
  }

private:
  std::u16string stop_;
  TChildProcess holder_;
};
}  // namespace

TEST_F(FileExchange, AnInstalledFileInUseStaysInstalled) {
  Put(S, "new version");
  Put(D, "previous");
  std::vector<std::u16string> lines;
  {
    THeldFile held(D);
    lines = Exchange(S, D);
  }
  // The backup is a second name of the file in use, which the file system allows; the
  // new file cannot take the installed name while the file is in use.
  EXPECT_EQ(lines, (std::vector<std::u16string>{M(65161) + D + M(65162) + B, M(65145), CopyLine,
                                                FailedCopyLine, OkLine}));
  EXPECT_EQ(Content(D), "previous");
  EXPECT_EQ(Content(B), "previous");
  EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
}
#endif

TEST_F(FileExchange, DeleteFileWritesNothingForAMissingFile) {
  EXPECT_TRUE(Delete(D).empty());
}

TEST_F(FileExchange, DeleteFileErasesAlsoInADryRun) {
  for (bool dry : {false, true}) {
    Put(D, "retired");
    TDebuggedSystem debugged;
    std::optional<TScopedSystem> scoped;
    if (dry)
      scoped.emplace(debugged);
    EXPECT_EQ(Delete(D), std::vector<std::u16string>{M(65155) + D}) << dry;
    EXPECT_EQ(Content(D), std::nullopt) << dry;
  }
}

TEST_F(FileExchange, DeleteFileReportsAFileItCannotErase) {
  const std::vector<std::u16string> refused{M(65155) + D, M(65141) + D + M(65142)};
  Put(D, "retired");
  MakeReadOnly(D, true);
  EXPECT_EQ(Delete(D), refused) << "read-only";
  MakeReadOnly(D, false);
  EXPECT_EQ(Content(D), "retired");
  {
    // As an ordinary user, in a folder that is not the user's.
    THookedFileSystem files;
    files.Before = [&](const std::string& operation, const std::u16string& path, const std::u16string&) {
      if (operation == "EraseFile")
        ThrowOsError(PathSeparator() == u'\\' ? 5 : 13, path);
    };
    TScopedFileSystem scoped(files);
    EXPECT_EQ(Delete(D), refused) << "access denied";
  }
  EXPECT_EQ(Content(D), "retired");
#ifdef _WIN32
  {
    THeldFile held(D);
    EXPECT_EQ(Delete(D), refused) << "in use";
  }
  EXPECT_EQ(Content(D), "retired");
#endif
}

#ifndef _WIN32
// Killed after each file operation in turn, and half-way through each copy, an exchange
// of several files leaves each installed name holding the previous file or the new one,
// and each backup name nothing, the older backup or the previous file; never a partial
// file, never a lost one.
TEST(FileExchangeKilled, NeverLeavesAPartialFileOrALostOne) {
  struct TInstalled {
    std::u16string name;
    std::optional<std::string> previous, older;
    std::string fresh;
  };
  const std::vector<TInstalled> installed{
      {u"kelvo.exe", "previous kelvo", "older kelvo", "new kelvo, a longer version"},
      {u"lib.dll", "previous lib", std::nullopt, "new lib, a longer version"},
      {u"readme.txt", std::nullopt, std::nullopt, "new readme"},
  };
  const std::set<std::string> changing{"EraseFile", "EraseEvenReadOnly", "RenameFile",
                                       "MoveReplacing", "Copy"};
  bool completed = false;
  for (int kill_at = 1; !completed && kill_at < 100; ++kill_at) {
    for (bool halfway : {false, true}) {
      SCOPED_TRACE("killed at file operation " + std::to_string(kill_at) + (halfway ? ", half-way" : ""));
      TTempDir temp;
      fs::create_directories(temp.path() / "dl");
      fs::create_directories(temp.path() / "app");
      auto source = [&](const TInstalled& f) { return temp.Folder() + u"dl/" + f.name; };
      auto dest = [&](const TInstalled& f) { return temp.Folder() + u"app/" + f.name; };
      for (const TInstalled& f : installed) {
        WriteBytes(ToFsPath(source(f)), f.fresh);
        if (f.previous)
          WriteBytes(ToFsPath(dest(f)), *f.previous);
        if (f.older)
          WriteBytes(ToFsPath(dest(f) + u".old"), *f.older);
      }

      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        THeadlessHost host;
        TExec exec(host);
        THookedFileSystem files;
        int count = 0;
        files.Before = [&](const std::string& operation, const std::u16string& from, const std::u16string& to) {
          if (operation == "AppendToFile")
            throw Exception(u"no run log here");
          if (!changing.count(operation) || ++count != kill_at || !halfway || operation != "Copy")
            return;
          std::string bytes = ReadBytes(ToFsPath(from));
          WriteBytes(ToFsPath(to), bytes.substr(0, bytes.size() / 2));
          kill(getpid(), SIGKILL);
        };
        files.After = [&](const std::string& operation, const std::u16string&, const std::u16string&) {
          if (changing.count(operation) && count == kill_at)
            kill(getpid(), SIGKILL);
        };
        TScopedFileSystem scoped(files);
        for (const TInstalled& f : installed)
          exec.ExchangeFile(source(f), dest(f));
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
      completed = WIFEXITED(status);

      for (const TInstalled& f : installed) {
        SCOPED_TRACE(ToUtf8(f.name));
        std::optional<std::string> d, b;
        if (fs::exists(ToFsPath(dest(f))))
          d = ReadBytes(ToFsPath(dest(f)));
        if (fs::exists(ToFsPath(dest(f) + u".old")))
          b = ReadBytes(ToFsPath(dest(f) + u".old"));
        bool holds_a_whole_version = d == f.fresh || (f.previous && d == f.previous);
        bool not_yet_installed = !d && !f.previous;
        EXPECT_TRUE(holds_a_whole_version || not_yet_installed)
            << "installed: " << d.value_or("(none)") << ", backup: " << b.value_or("(none)");
        EXPECT_TRUE(!b || b == f.older || b == f.previous) << "backup: " << *b;
        if (completed) {
          EXPECT_EQ(d, f.fresh);
          EXPECT_EQ(b, f.previous ? f.previous : f.older);
        }
      }
      if (completed) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path() / "app"))
          names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"kelvo.exe", "kelvo.exe.old", "lib.dll",
                                                "lib.dll.old", "readme.txt"}));
        break;
      }
    }
  }
  EXPECT_TRUE(completed) << "the exchange never ran to its end";
}
#endif
