/*
 * Writes the .reg text to a fresh temporary file as UTF-16 with a byte order mark and runs regedit
 * /S on it. It waits up to a minute for regedit, then deletes the file. It throws unless regedit
 * started and exited with code 0.
 */
#include "support/regedit_import.h"

#include <windows.h>

#include "platform/handle_win32.h"

#include <fstream>
#include <stdexcept>

#include "base/text.h"

void ImportWithRegedit(const std::string& reg_text) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t file[MAX_PATH + 1];
  // With 0 as the unique number, GetTempFileNameW picks a new name and creates the file.
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"reg", 0, file))
    throw std::runtime_error("no temporary file for regedit");
  {
    // regedit reads UTF-16 text with its byte order mark whatever the code page.
    std::u16string text = FromUtf8(reg_text);
    // The stream closes at the end of this block, so the whole text is on disk before regedit
    // opens it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write("\xFF\xFE", 2);
    for (char16_t c : text) {
      // Each code unit is written low byte first, matching the FF FE mark.
      char pair[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
      out.write(pair, 2);
    }
  }
  std::wstring command = L"regedit.exe /S \"" + std::wstring(file) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &process);
  // Starting at 1 counts a failed start as a failure; a wait that times out leaves the exit code
  // at STILL_ACTIVE, which is also nonzero.
  DWORD code = 1;
  if (started) {
    THandle thread(process.hThread), program(process.hProcess);
    WaitForSingleObject(program.get(), 60000);
    GetExitCodeProcess(program.get(), &code);
  }
  DeleteFileW(file);
  if (!started || code != 0)
    throw std::runtime_error("regedit did not import the text");
}
