// The real system back-end: named markers, the tracer test, launches and pauses.
#include "platform/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/text.h"
#include "platform/exception.h"
#include "platform/named_marker.h"
#include "platform/path.h"
#include "support/eventually.h"
#include "support/kelvo_standin.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A marker's name is the path with every backslash removed; a POSIX path contains none and passes
// unchanged.
std::u16string MarkerNameOf(std::u16string path) {
  std::erase(path, u'\\');
  return path;
}

}  // namespace

TEST(NamedMarker, IsHeldWhileTheStandInRunsAndMatchedWithItsLetterCase) {
  TTempDir temp;
  std::u16string name = MarkerNameOf(temp.File(u"kelvo.exe"));
  {
    // While kelvo lives, the marker for its exact path is expected to exist; the two differently
    // cased paths are not.
    TStandIn kelvo(temp.Folder());
    EXPECT_TRUE(RealSystem().NamedMarkerExists(name));
    EXPECT_FALSE(RealSystem().NamedMarkerExists(MarkerNameOf(temp.File(u"Kelvo.exe"))));
    EXPECT_FALSE(RealSystem().NamedMarkerExists(MarkerNameOf(temp.File(u"KELVO.EXE"))));
    // A probe while the holder runs leaves the holder's marker in place.
    EXPECT_TRUE(RealSystem().NamedMarkerExists(name));
  }
  EXPECT_FALSE(RealSystem().NamedMarkerExists(name)) << "the system did not release the marker";
}

TEST(NamedMarker, IsReleasedWhenItsHolderIsKilled) {
  TTempDir temp;
  std::u16string name = MarkerNameOf(temp.File(u"kelvo.exe"));
  fs::copy_file(ToFsPath(StandInProgram()), temp.path() / "kelvo.exe");
  TChildProcess kelvo(temp.File(u"kelvo.exe"), {u"120"});
  // Waiting for the start file keeps the probe from racing the program's startup.
  ASSERT_TRUE(Eventually([&] { return fs::exists(temp.path() / "kelvo_started.txt"); }));
  EXPECT_TRUE(RealSystem().NamedMarkerExists(name));
  // A kill gives no clean exit, yet the marker must still go away.
  kelvo.Kill();
  ASSERT_GE(kelvo.Wait(60000), 0);
  EXPECT_FALSE(RealSystem().NamedMarkerExists(name));
}

TEST(NamedMarker, LongNamesAreMarkersOfTheirOwn) {
  // Names of 300 characters that differ only in their last character must not collide, so no
  // truncation to a shared prefix may happen.
  std::u16string base(300, u'k');
  TNamedMarker first(base + u"1");
  EXPECT_FALSE(first.AlreadyExisted());
  EXPECT_TRUE(RealSystem().NamedMarkerExists(base + u"1"));
  EXPECT_FALSE(RealSystem().NamedMarkerExists(base + u"2"));
}

// A marker test the system refuses raises the system's code and its description.
TEST(NamedMarker, AFailureCarriesTheSystemsCodeAndText) {
#ifdef _WIN32
  // An object of another kind holds the name: the mapping cannot be made.
  std::u16string name = u"update-test-mutex-" + IntToText(GetCurrentProcessId());
  // A mutex takes the name first, so the probe meets an object of another kind under that name.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.c_str()));
  ASSERT_NE(mutex, nullptr);
  int code = 0;
  std::u16string message;
  try {
    RealSystem().NamedMarkerExists(name);
  } catch (const EOsError& e) {
    code = e.Code;
    message = e.Message();
  }
  CloseHandle(mutex);
  const int expected = ERROR_INVALID_HANDLE;
#else
  // A child in which the kernel refuses every new socket for want of descriptors
  // reports what the probe raised.
  const int expected = EMFILE;
  // A pipe carries the child's report, since the child's gtest checks would not reach the parent.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    // The filter loads the syscall number; for socket it jumps 0 ahead and returns the errno, and
    // otherwise it jumps 1 ahead and allows the call.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (expected & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // PR_SET_NO_NEW_PRIVS must be set before an unprivileged process may install a seccomp filter.
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(2);
    // If the probe raises nothing, this text reaches the parent, where atoi gives 0 and the code
    // check fails.
    std::string line = "no failure";
    try {
      RealSystem().NamedMarkerExists(u"update-test-marker");
    } catch (const EOsError& e) {
      line = std::to_string(e.Code) + " " + ToUtf8(e.Message());
    }
    ssize_t ignored = write(report[1], line.data(), line.size());
    (void)ignored;
    // _exit leaves the forked copy without running the parent's exit handlers.
    _exit(0);
  }
  // The parent closes its write end, or the read loop below would never see end-of-file.
  close(report[1]);
  std::string line;
  char buffer[512];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
    line.append(buffer, static_cast<size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not refuse sockets";
  ASSERT_NE(line.find(' '), std::string::npos) << line;
  // atoi reads the leading decimal code and stops at the space; the message follows that space.
  int code = std::atoi(line.c_str());
  std::u16string message = FromUtf8(line.substr(line.find(' ') + 1));
#endif
  EXPECT_EQ(code, expected);
  EXPECT_EQ(message, SystemErrorText(expected));
  EXPECT_FALSE(message.empty());
}

TEST(Debugger, IsSeenWhileOneIsAttached) {
#ifdef _WIN32
  // On Windows only the unattached case is checked.
  EXPECT_FALSE(RealSystem().IsDebuggerAttached());
#else
  EXPECT_FALSE(RealSystem().IsDebuggerAttached());
  // A child attaches to this process as a tracer without stopping it, and stays until
  // told to go.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Taken before fork, so the child knows which process to trace.
  pid_t self = getpid();
  pid_t tracer = fork();
  ASSERT_GE(tracer, 0);
  if (tracer == 0) {
    close(go[1]);
    // PTRACE_SEIZE attaches without stopping the tracee, unlike PTRACE_ATTACH.
    if (ptrace(PTRACE_SEIZE, self, nullptr, nullptr) != 0)
      _exit(1);
    char byte;
    // Blocks until the parent closes its end, which gives end-of-file; interrupted reads are
    // retried.
    while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(go[0]);
  // The child attaches on its own schedule, so the check polls.
  bool attached = Eventually([] { return RealSystem().IsDebuggerAttached(); });
  // Closing must come before waitpid, or the tracer would keep waiting and waitpid would hang.
  close(go[1]);  // the tracer ends, which detaches it
  int status = 0;
  waitpid(tracer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the tracer could not attach";
  EXPECT_TRUE(attached);
  EXPECT_TRUE(Eventually([] { return !RealSystem().IsDebuggerAttached(); }));
#endif
}

// Pause(0) and Pause(-5) must both return promptly; 5 seconds is a loose upper bound.
TEST(Pause, SleepsAtLeastTheTimeAsked) {
  auto start = std::chrono::steady_clock::now();
  RealSystem().Pause(120);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
  start = std::chrono::steady_clock::now();
  RealSystem().Pause(0);
  RealSystem().Pause(-5);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ShellOpen, StartsTheProgramInItsFolderAndDoesNotWaitForIt) {
  TTempDir temp;
  fs::copy_file(ToFsPath(StandInProgram()), temp.path() / "kelvo.exe");
  std::u16string path = temp.File(u"kelvo.exe");
  // As with ShellExecute, a result above 32 counts as success.
  int result = RealSystem().ShellOpen(nullptr, path, temp.Folder());
  EXPECT_GT(result, 32);
  // The stand-in runs until told to stop, so a launch that waited would never return.
  EXPECT_TRUE(Eventually([&] { return fs::exists(temp.path() / "kelvo_started.txt"); }));
  EXPECT_TRUE(RealSystem().NamedMarkerExists(MarkerNameOf(path)));
  WriteBytes(temp.path() / "kelvo_stop.txt", "");
  EXPECT_TRUE(Eventually([&] { return !RealSystem().NamedMarkerExists(MarkerNameOf(path)); }));
}

TEST(ShellOpen, ReportsWhyALaunchFailed) {
  TTempDir temp;
  WriteBytes(temp.path() / "plain.txt", "text");
  WriteBytes(temp.path() / "broken.exe", "this is no program");
#ifndef _WIN32
  // Made executable so that the failure comes from the content, not the modes.
  fs::permissions(temp.path() / "broken.exe", fs::perms::owner_all);
#endif
  struct Case {
    std::u16string file;
    int code;
  } cases[] = {
      {temp.File(u"missing.exe"), 2},
      {temp.File(u"broken.exe"), 11},
#ifndef _WIN32
      // What Windows answers for a missing folder (Wine's shell answers 2).
      {temp.File(u"missing") + PathSeparator() + u"kelvo.exe", 3},
      {temp.File(u"plain.txt") + PathSeparator() + u"kelvo.exe", 3},
#endif
  };
  // Each case carries its file as the failure message.
  for (const Case& c : cases)
    EXPECT_EQ(RealSystem().ShellOpen(nullptr, c.file, temp.Folder()), c.code) << ToUtf8(c.file);
}

#ifndef _WIN32
TEST(ShellOpen, StartsInASessionOfItsOwn) {
  TTempDir temp;
  fs::path script = temp.path() / "run.sh";
  // Records its folder, its process and its session, then waits to be told to end.
  WriteBytes(script,
             "#!/bin/sh\n"
             "pwd > where.tmp; echo $$ >> where.tmp; cut -d' ' -f6 /proc/$$/stat >> where.tmp\n"
             "mv where.tmp where.txt\n"
             "i=0; while [ ! -e stop ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
             "touch ended\n");
  fs::permissions(script, fs::perms::owner_all);
  ASSERT_GT(RealSystem().ShellOpen(nullptr, temp.File(u"run.sh"), temp.Folder()), 32);
  ASSERT_TRUE(Eventually([&] { return fs::exists(temp.path() / "where.txt"); }));
  // The script is still running, which shows that ShellOpen did not wait for it.
  EXPECT_FALSE(fs::exists(temp.path() / "ended"));
  std::string where = ReadBytes(temp.path() / "where.txt");
  std::string folder = temp.path().string();
  ASSERT_EQ(where.substr(0, folder.size() + 1), folder + "\n");
  std::string rest = where.substr(folder.size() + 1);
  std::string pid = rest.substr(0, rest.find('\n'));
  std::string session = rest.substr(rest.find('\n') + 1);
  // A session id equal to the process id means the process leads its own session.
  EXPECT_EQ(pid + "\n", session) << "not the leader of a session of its own";
  WriteBytes(temp.path() / "stop", "");
  EXPECT_TRUE(Eventually([&] { return fs::exists(temp.path() / "ended"); }));
}

TEST(ShellOpen, OpensOtherFilesWithTheDesktopsOpener) {
  TTempDir temp;
  fs::create_directories(temp.path() / "bin");
  fs::path opener = temp.path() / "bin" / "xdg-open";
  // mv is called by absolute path because PATH will hold only the bin folder.
  WriteBytes(opener, "#!/bin/sh\necho \"$(pwd) $1\" > opened.tmp && /bin/mv opened.tmp opened.txt\n");
  fs::permissions(opener, fs::perms::owner_all);
  WriteBytes(temp.path() / "readme.txt", "text");
  std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
  // PATH is replaced entirely, so the fake opener is the only one found; the saved value is
  // restored below.
  setenv("PATH", (temp.path() / "bin").string().c_str(), 1);
  int with_opener = RealSystem().ShellOpen(nullptr, temp.File(u"readme.txt"), temp.Folder());
  bool opened = Eventually([&] { return fs::exists(temp.path() / "opened.txt"); });
  fs::remove(opener);
  // With the opener removed, no opener remains on PATH.
  int without_opener = RealSystem().ShellOpen(nullptr, temp.File(u"readme.txt"), temp.Folder());
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_GT(with_opener, 32);
  ASSERT_TRUE(opened);
  EXPECT_EQ(ReadBytes(temp.path() / "opened.txt"),
            temp.path().string() + " " + (temp.path() / "readme.txt").string() + "\n");
  EXPECT_EQ(without_opener, 31) << "no opener: nothing is associated with the file";
}

// Root may run anything; the refusal shows for an ordinary user only.
TEST(ShellOpen, ReportsAccessDeniedToAnOrdinaryUser) {
  TTempDir temp;
  fs::create_directories(temp.path() / "closed");
  WriteBytes(temp.path() / "owners_only.exe", "#!/bin/sh\nexit 0\n");
  WriteBytes(temp.path() / "closed" / "kelvo.exe", "#!/bin/sh\nexit 0\n");
  fs::permissions(temp.path() / "owners_only.exe", fs::perms::owner_all);
  // kelvo.exe itself allows everything, so its refusal comes from the owner-only folder it sits
  // in.
  fs::permissions(temp.path() / "closed" / "kelvo.exe", fs::perms::all);
  fs::permissions(temp.path() / "closed", fs::perms::owner_all);
  // The setup runs before the skip, but only root can switch to another user.
  if (getuid() != 0)
    GTEST_SKIP() << "needs root to become another user";
  std::u16string cases[] = {temp.File(u"owners_only.exe"),
                            temp.File(u"closed") + u"/kelvo.exe"};
  for (const std::u16string& file : cases) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group changes first, since after setuid the process may no longer change its group; 99
      // reports a failed switch.
      if (setgid(65534) != 0 || setuid(65534) != 0)
        _exit(99);
      // Masked to 7 bits so the result fits in an exit status; the expected 5 passes through
      // unchanged.
      _exit(RealSystem().ShellOpen(nullptr, file, temp.Folder()) & 0x7F);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5) << ToUtf8(file);
  }
}
#endif
