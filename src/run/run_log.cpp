// The run log file beside the program: its name and its dated lines.
#include "base/text.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"
#include "run/exec.h"

std::u16string PadNumber(int64_t value, int64_t width_selector) {
  int digits = 0;
  switch (width_selector) {
    case 100: digits = 2; break;
    case 1000: digits = 3; break;
    case 10000: digits = 4; break;
    case 100000: digits = 5; break;
    default: digits = 0; break;
  }
  std::u16string text = IntToText(value);
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<size_t>(digits) - text.size(), u'0');
  return text;
}

std::u16string MakeRunStamp(const TDateTime& when) {
  return IntToText(when.Year) + u"-" + PadNumber(when.Month, 100) + u"-" + PadNumber(when.Day, 100) +
         u"-" + PadNumber(when.Hour, 100) + u"h" + PadNumber(when.Minute, 100) + u"m" +
         PadNumber(when.Second, 100) + u"s";
}

std::u16string MakeRunStamp() { return MakeRunStamp(LocalNow()); }

void IncludeBackslash(std::u16string& path) {
  if (path.empty() || !IsPathSeparator(path.back()))
    path += PathSeparator();
}

namespace {

// The program does not move while it runs: its folder is taken once.
const std::u16string& ProgramFolder() {
  static const std::u16string folder = [] {
    std::u16string path = ExtractFilePath(ProgramPath());
    IncludeBackslash(path);
    return path;
  }();
  return folder;
}

// The regional formats are frozen at start, so a second's text is made once.
std::u16string DateTimeTextOfNow() {
  thread_local TDateTime last_when{};
  thread_local std::u16string last_text;
  const TDateTime now = LocalNow();
  if (now.Second != last_when.Second || now.Minute != last_when.Minute || now.Hour != last_when.Hour ||
      now.Day != last_when.Day || now.Month != last_when.Month || now.Year != last_when.Year) {
    last_text = DateTimeText(now);
    last_when = now;
  }
  return last_text;
}

}  // namespace

void TExec::WriteLogFile(const std::u16string& S) {
  // A line that cannot be written is only missing from the run log: it already
  // stands in the details log, and the run goes on.
  try {
    std::u16string line = DateTimeTextOfNow() + u" : " + S + u"\r\n";
    FileSystem().AppendToFile(ProgramFolder() + FilenameLOG, ToSystemCodePage(line));
  } catch (...) {
  }
}
