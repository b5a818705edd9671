// Probes of the main application and of the system, and the choice of the program to
// start again after a run.
#include "run/probes.h"

#include <cstdint>

#include "lang/messages.h"
#include "platform/path.h"
#include "platform/system.h"
#include "platform/upper_case.h"
#include "run/exec.h"

namespace {

const std::u16string MainExecutableName = u"kelvo.exe";

}  // namespace

bool IsMainAppRunning(const std::u16string& exe_path) {
  // The main application names its marker after its own path without backslashes.
  std::u16string marker_name;
  for (char16_t c : exe_path)
    if (c != u'\\')
      marker_name += c;
  if (System().NamedMarkerExists(marker_name))
    return true;
  return IsProcessRunning(MainExecutableName);
}

bool IsProcessRunning(const std::u16string& exe_name) { return System().ProcessRunning(exe_name); }

bool IsWow64() { return System().IsWow64Process(); }

bool IsDebugged() { return System().IsDebuggerAttached(); }

std::u16string LaunchErrorText(int code) {
  switch (static_cast<uint32_t>(code)) {
    case 0: return MessageText(65169);
    case 2: return MessageText(65170);
    case 3: return MessageText(65171);
    case 5: return MessageText(65173);
    case 8: return MessageText(65180);
    case 11: return MessageText(65172);
    case 26: return MessageText(65181);
    case 27: return MessageText(65174);
    case 28: return MessageText(65177);
    case 29: return MessageText(65176);
    case 30: return MessageText(65175);
    case 31: return MessageText(65179);
    case 32: return MessageText(65178);
    default: return MessageText(65182);
  }
}

std::u16string TExec::GiveExec(const std::vector<std::u16string>& Sources) {
  const std::u16string wanted = LocaleUpperCase(MainExecutableName);
  for (const std::u16string& entry : Sources) {
    std::u16string upper = LocaleUpperCase(entry);
    if (upper.find(wanted) == std::u16string::npos)
      continue;
    // Upper-casing keeps every position, so the ".new" found in the upper-case form is
    // cut from the entry itself, which keeps its letter case.
    std::u16string kept;
    size_t from = 0;
    for (size_t at = upper.find(u".NEW"); at != std::u16string::npos; at = upper.find(u".NEW", from)) {
      kept.append(entry, from, at - from);
      from = at + 4;
    }
    kept.append(entry, from);
    return BareFileName(kept);
  }
  return u"";
}
