/*
 * Starts a test's child program with CreateProcessW and keeps only its process handle. Wait blocks
 * in WaitForSingleObject for the timeout and caches the exit code once the process is signalled.
 * Kill terminates the process only while it has not been seen to end. The destructor kills and
 * waits for a process still running, and then closes the handle.
 */
#include "support/child_process.h"

#include <windows.h>

#include "platform/exception.h"

namespace {

// One argument of a command line, quoted the way CommandLineToArgvW reads it back.
std::u16string Quoted(const std::u16string& argument) {
  // Backslashes stay literal unless a quote follows them. Example: `C:\dir\` becomes "C:\dir\\",
  // because the closing quote follows the last backslash.
  std::u16string out(1, u'"');
  size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Before an embedded quote each pending backslash is doubled and one more escapes the quote,
    // so `a\"b` becomes `a\\\"b`.
    out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

}  // namespace

TChildProcess::TChildProcess(const std::u16string& program,
                             const std::vector<std::u16string>& arguments) {
  std::u16string command = Quoted(program);
  for (const std::u16string& argument : arguments) {
    command += u' ';
    command += Quoted(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The program is passed on its own, so no search path is used, and it is also quoted as the
  // first word of the command line. The command buffer is passed as writable. Handles are not
  // inherited.
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()),
                      reinterpret_cast<wchar_t*>(command.data()), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &info))
    ThrowLastOsError(program);
  // The thread handle is not needed, so it is closed at once.
  CloseHandle(info.hThread);
  handle_ = info.hProcess;
}

TChildProcess::~TChildProcess() {
  if (!ended_) {
    Kill();
    Wait(60000);
  }
  CloseHandle(static_cast<HANDLE>(handle_));
}

int TChildProcess::Wait(int timeout_ms) {
  if (!ended_) {
    // A timeout or a failed wait reports -1 and leaves the exit code unread.
    if (WaitForSingleObject(static_cast<HANDLE>(handle_), static_cast<DWORD>(timeout_ms)) !=
        WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    GetExitCodeProcess(static_cast<HANDLE>(handle_), &code);
    exit_code_ = static_cast<int>(code);
    ended_ = true;
  }
  return exit_code_;
}

void TChildProcess::Kill() {
  if (!ended_)
    TerminateProcess(static_cast<HANDLE>(handle_), 137);
}
