/*
 * Starts a test's child program with posix_spawn and reaps it by polling waitpid without blocking,
 * so that Wait can give up at a deadline. Kill sends SIGKILL only while the child has not been
 * reaped. The destructor kills and reaps a child still running.
 */
#include "support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "base/text.h"
#include "platform/exception.h"
#include "platform/path.h"

extern char** environ;

TChildProcess::TChildProcess(const std::u16string& program,
                             const std::vector<std::u16string>& arguments) {
  // argv[0] is the program in native form; `words` owns the strings that argv points into, so it
  // must stay alive until posix_spawn returns.
  std::vector<std::string> words{ToUtf8(NativePath(program))};
  for (const std::u16string& argument : arguments)
    words.push_back(ToUtf8(argument));
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno.
  int error = posix_spawn(&pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0)
    ThrowOsError(error, program);
  pid_ = pid;
}

TChildProcess::~TChildProcess() {
  if (!ended_) {
    Kill();
    Wait(60000);
  }
}

int TChildProcess::Wait(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!ended_) {
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no such child left to reap; the child is then treated as ended.
    if (got == pid_ || (got < 0 && errno == ECHILD)) {
      ended_ = true;
      // A child ended by a signal, as Kill ends it, or one reaped elsewhere reports 128 instead of
      // an exit status.
      exit_code_ = got == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exit_code_;
}

void TChildProcess::Kill() {
  if (!ended_)
    kill(pid_, SIGKILL);
}
