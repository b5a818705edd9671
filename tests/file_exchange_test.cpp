// The exchange and deletion of installed files on real folders: every log line, the
// backup, the previous version kept whatever fails, files in use, the dry run and the
// absorbed failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/system.h"
#include "run/exec.h"
#include "run/file_exchange.h"
#include "support/headless_host.h"
#include "support/held_file.h"
#include "support/hooked_file_system.h"
#include "support/map_text_source.h"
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

  std::u16string AppFolderPath() { return temp.Folder() + u"app" + PathSeparator(); }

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
  const std::u16string CopyLine = M(65123) + S + M(65162) + D;
  const std::u16string FailedCopyLine = M(65133) + S + M(65162) + D;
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

// Every text of the copy step comes from the catalogue, the word between the two paths
// included: an English run reads " to " there.
TEST_F(FileExchange, TheCopyLinesTakeEveryTextFromTheCatalogue) {
  TScopedTexts english({{65123, u"Copying the file: "},
                        {65124, u"File copied!"},
                        {65133, u"Copy failed -> "},
                        {65156, u"Does not exist [not fatal]: "},
                        {65162, u" to "}});
  Put(S, "new version");
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{u"Does not exist [not fatal]: " + D,
                                                         u"Copying the file: " + S + u" to " + D, u"File copied!",
                                                         OkLine}));
  fs::remove(ToFsPath(S));
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{u"Copying the file: " + S + u" to " + D,
                                                         u"Copy failed -> " + S + u" to " + D, OkLine}));
}

// An installed file that already holds the new bytes is not exchanged again, so that
// its backup keeps the version from before.
TEST_F(FileExchange, TheSamePairTwiceKeepsThePreviousFileAsTheBackup) {
  Put(S, "new version");
  Put(D, "previous");
  Exchange(S, D);
  EXPECT_EQ(Exchange(S, D), std::vector<std::u16string>{M(65190) + D});
  EXPECT_EQ(Content(D), "new version");
  EXPECT_EQ(Content(B), "previous");
  EXPECT_EQ(exec.FileCopied, 2);
  // Same size, other bytes: exchanged.
  Put(S, "NEW VERSION");
  EXPECT_EQ(Exchange(S, D).back(), OkLine);
  EXPECT_EQ(Content(D), "NEW VERSION");
  EXPECT_EQ(Content(B), "new version");
}

// Without a new file to put in place, nothing is touched.
TEST_F(FileExchange, AVanishedSourceLeavesThePreviousFileInstalled) {
  Put(D, "previous");
  EXPECT_EQ(Exchange(S, D), (std::vector<std::u16string>{CopyLine, FailedCopyLine, OkLine}));
  EXPECT_EQ(Content(D), "previous");
  EXPECT_EQ(exec.FileCopied, 0);
  EXPECT_EQ(AppFolder(), std::set<std::string>{"kelvo.exe"});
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
      // Without a backup the previous version would be lost: the new file waits.
      EXPECT_EQ(lines, (std::vector<std::u16string>{M(65161) + D + M(65162) + B, M(65140) + D, CopyLine,
                                                    FailedCopyLine, OkLine}));
      EXPECT_EQ(Content(D), "previous");
      EXPECT_EQ(Content(B), std::nullopt);
      EXPECT_EQ(AppFolder(), std::set<std::string>{"kelvo.exe"}) << "a temporary file was left";
    } else if (std::string(c.failing) == "Copy") {
      // Staged before anything is touched: the installed file stays alone.
      EXPECT_EQ(lines, (std::vector<std::u16string>{CopyLine, FailedCopyLine, OkLine}));
      EXPECT_EQ(Content(D), "previous");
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

// An older backup that cannot be erased (a driver still loaded since the last update)
// moves aside: the backup name then keeps the version installed until now.
TEST_F(FileExchange, AnOlderBackupThatCannotBeErasedMovesAsideAndThePreviousFileIsKept) {
  Put(S, "new version");
  Put(D, "previous");
  Put(B, "older");
  THookedFileSystem files;
  files.Before = [&](const std::string& operation, const std::u16string& path, const std::u16string&) {
    if (operation == "EraseFile" && path == B)
      ThrowOsError(PathSeparator() == u'\\' ? 5 : EPERM, path);
  };
  std::vector<std::u16string> lines;
  {
    TScopedFileSystem scoped(files);
    lines = Exchange(S, D);
  }
  EXPECT_EQ(lines, (std::vector<std::u16string>{M(65155) + B, M(65141) + B + M(65142),
                                                M(65161) + D + M(65162) + B, M(65145),
                                                CopyLine, M(65124), OkLine}));
  EXPECT_EQ(Content(D), "new version");
  EXPECT_EQ(Content(B), "previous");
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
      ThrowOsError(PathSeparator() == u'\\' ? 112 : ENOSPC, from);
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

// Another program holds the installed file: for the whole exchange it stays, whole; held
// for a moment, as a scanner or an indexer does, the exchange waits for it.
TEST_F(FileExchange, AHeldFileStaysInstalledOrIsInstalledOnceReleased) {
  if (std::string why = THeldFile::Unavailable(AppFolderPath()); !why.empty())
    GTEST_SKIP() << "files cannot be held here: " << why;
  for (bool for_a_moment : {false, true}) {
    SCOPED_TRACE(for_a_moment ? "held for a moment" : "held for the whole exchange");
    Put(S, "new version");
    Put(D, "previous");
    fs::remove(ToFsPath(B));
    std::vector<std::u16string> lines;
    {
      THeldFile held(D);
      std::thread scanner([&] {
        if (!for_a_moment)
          return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.Release();
      });
      lines = Exchange(S, D);
      scanner.join();
    }
    EXPECT_EQ(lines, (std::vector<std::u16string>{M(65161) + D + M(65162) + B, M(65145), CopyLine,
                                                  for_a_moment ? M(65124) : FailedCopyLine, OkLine}));
    EXPECT_EQ(Content(D), for_a_moment ? "new version" : "previous");
    EXPECT_EQ(Content(B), "previous");
    EXPECT_EQ(AppFolder(), (std::set<std::string>{"kelvo.exe", "kelvo.exe.old"}));
  }
}

#ifdef _WIN32
// A driver that another program keeps loaded can be renamed but not replaced: the new
// file takes its name all the same, and the backup name keeps the loaded version.
TEST_F(FileExchange, ALoadedLibraryIsReplacedAndKeptAsTheBackup) {
  const std::string library = ReadBytes(ToFsPath(ExtractFilePath(ProgramPath()) + u"module_with_code.dll"));
  const std::u16string source = temp.Folder() + u"dl\\driver.dll";
  const std::u16string installed = temp.Folder() + u"app\\driver.dll";
  Put(installed, library);
  Put(source, library + "version 2");
  std::vector<std::u16string> lines;
  {
    TLoadedLibrary loaded(installed);
    lines = Exchange(source, installed);
    EXPECT_EQ(Content(installed), library + "version 2");
    EXPECT_EQ(Content(installed + u".old"), library);
  }
  EXPECT_EQ(lines, (std::vector<std::u16string>{
                       M(65161) + installed + M(65162) + installed + u".old", M(65145),
                       M(65123) + source + M(65162) + installed, M(65124), OkLine}));
  EXPECT_EQ(exec.FileCopied, 1);
  // The name the loaded file was moved to goes with it when it can; a later run removes
  // it otherwise.
  std::set<std::string> names = AppFolder();
  names.erase("driver.dll.ran");  // left by the library's own code
  for (const std::string& name : names)
    EXPECT_TRUE(name == "driver.dll" || name == "driver.dll.old" ||
                IsTemporaryNameOf(FromUtf8(name), u"driver.dll")) << name;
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
  if (THeldFile::Unavailable(AppFolderPath()).empty()) {
    THeldFile held(D);
    EXPECT_EQ(Delete(D), refused) << "in use";
  }
  EXPECT_EQ(Content(D), "retired");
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
  const std::set<std::string> changing{"EraseFile", "EraseEvenReadOnly", "LinkFile", "RenameFile",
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
