// The application on Linux: FLTK's display, its wake-up from other threads, and the
// main window's event loop.
#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cstdio>

#include "app/application.h"
#include "app/form_updater.h"
#include "base/text.h"

void TApplication::Initialize() {
  fl_open_display();
  // Makes Fl::awake from the worker wake the event loop.
  Fl::lock();
  // The message box has one OK button, like the plain message dialog elsewhere.
  fl_close = "OK";
}

void TApplication::Run(TFormUpdater& main_form) {
  main_form.View().Show();
  // The window may be closed once the run allows it, before the run's last lines: the
  // worker still hands them over, and the run log must get them. Fl::wait() without a
  // time returns at once when no window is shown.
  while (main_form.View().Showing() || main_form.RunActive())
    Fl::wait(1e20);
}

void TApplication::ProcessMessages() { Fl::wait(0.0); }

void TApplication::ShowException(const std::u16string& message) {
  std::fprintf(stderr, "%s: %s\n", ToUtf8(Title).c_str(), ToUtf8(message).c_str());
  if (fl_display) {
    fl_message_title(ToUtf8(Title).c_str());
    fl_alert("%s", ToUtf8(message).c_str());
  }
}
