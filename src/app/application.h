// The application object: its title, its start-up and the message loop of its main window.
#pragma once

#include <string>

class TFormUpdater;

class TApplication {
public:
  // The title of the program's message boxes (and, on Windows, of its process).
  std::u16string Title;

  // The toolkit's start-up: control classes, threads' wake-up of the UI loop.
  void Initialize();
  // Shows the main window and runs the message loop until that window has closed and its
  // run has made its last hand-over.
  void Run(TFormUpdater& main_form);
  // Runs every pending window event and posted call, then returns.
  void ProcessMessages();
  // A failure that reached the program's boundary, shown in a message box.
  void ShowException(const std::u16string& message);
};

TApplication& Application();

// The program start: regional formats frozen, the application set up, the one window
// created and run until it closes. Returns the exit code.
int RunUpdaterProgram();
