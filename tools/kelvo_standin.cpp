// A stand-in for the main application Kelvo, for the tests and the demo.
//
//   kelvo.exe [seconds] [--no-marker]
//
// While it runs it holds the marker named after its own full path without backslashes,
// as the updater asks for it (unless --no-marker). When it starts it appends a line to
// "kelvo_started.txt" beside it; it ends when "kelvo_stop.txt" appears beside it or
// after `seconds` (300 unless given).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "base/text.h"
#include "platform/file_system.h"
#include "platform/named_marker.h"
#include "platform/path.h"

int main(int argc, char** argv) {
  int seconds = 300;
  bool hold_marker = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-marker") == 0)
      hold_marker = false;
    else
      seconds = std::atoi(argv[i]);
  }
  try {
    std::u16string self = ProgramPath();
    std::u16string folder = ExtractFilePath(self);
    std::unique_ptr<TNamedMarker> marker;
    if (hold_marker) {
      std::u16string name;
      for (char16_t c : self)
        if (c != u'\\')
          name += c;
      marker = std::make_unique<TNamedMarker>(name);
    }
    // Written once the marker is held, so a reader of this line may rely on it.
    FileSystem().AppendToFile(folder + u"kelvo_started.txt",
                              "started " + ToUtf8(IntToText(seconds)) + "\n");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (FileSystem().FileExists(folder + u"kelvo_stop.txt"))
        return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  } catch (...) {
    return 3;
  }
}
