// What a user does to the FLTK window: clicks and the close button through the X server,
// message boxes, and pictures of the window.
#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "base/text.h"
#include "window_fixture.h"

namespace {

Fl_Widget* Widget(TFormView& view, TControlId control) { return static_cast<Fl_Widget*>(view.Handle(control)); }
Fl_Window* MainWindow(TFormView& view) { return static_cast<Fl_Window*>(view.Handle(TControlId::FormUpdater)); }

// A press and release of the first mouse button at a point of the window, sent by the
// X server like a real click.
void SendClick(Fl_Window* window, int x, int y) {
  Window xid = fl_xid(window);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = fl_display;
    event.xbutton.window = xid;
    event.xbutton.root = RootWindow(fl_display, fl_screen);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.x_root = window->x() + x;
    event.xbutton.y_root = window->y() + y;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    XSendEvent(fl_display, xid, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush(fl_display);
    PumpFor(30);
  }
}

bool ScrollBarShown(TFormView& view, uchar kind) {
  auto* memo = static_cast<Fl_Group*>(Widget(view, TControlId::MemoLog));
  for (int i = 0; i < memo->children(); ++i) {
    auto* bar = dynamic_cast<Fl_Scrollbar*>(memo->child(i));
    if (bar && (bar->type() & FL_HORIZONTAL) == (kind & FL_HORIZONTAL))
      return bar->visible() && bar->w() > 0 && bar->h() > 0;
  }
  return false;
}

}  // namespace

void ClickDetailsButton(TFormView& view) {
  Fl_Widget* button = Widget(view, TControlId::ButtonDetails);
  SendClick(MainWindow(view), button->x() + button->w() / 2, button->y() + button->h() / 2);
  PumpFor(50);
}

void CloseAsTheUser(TFormView& view) {
  // What the window manager sends when the close button of the frame is pressed.
  Fl_Window* window = MainWindow(view);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = fl_xid(window);
  event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
  XFlush(fl_display);
  PumpFor(100);
}

int ScreenWidth() { return Fl::w(); }

// The editor draws its buffer as it stands whenever the loop draws; the view keeps no line back.
std::u16string DetailsLogShown(TFormView& view) { return view.LogText(); }

bool HorizontalScrollBarShown(TFormView& view) { return ScrollBarShown(view, FL_HORIZONTAL); }
bool VerticalScrollBarShown(TFormView& view) { return ScrollBarShown(view, FL_VERTICAL); }

void SaveScreenshot(TFormView& view, const std::string& name) {
  const char* folder = std::getenv("UPDATE_SCREENSHOTS");
  if (!folder || !*folder)
    return;
  std::filesystem::create_directories(folder);
  Fl_Window* window = MainWindow(view);
  window->redraw();
  PumpFor(200);
  window->make_current();
  const int width = window->w(), height = window->h();
  uchar* pixels = fl_read_image(nullptr, 0, 0, width, height);
  std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pixels), static_cast<std::streamsize>(width) * height * 3);
  delete[] pixels;
}

// Looks for the modal box from the UI loop, where the box's own loop runs the timer.
struct TMessageBoxCloser::TWatcher {
  TWatcher(TMessageBoxCloser& closer, TFormView* window) : closer(closer), window(window) {
    Fl::add_timeout(0.02, &Look, this);
  }
  ~TWatcher() { Fl::remove_timeout(&Look, this); }

  static void Look(void* self) {
    auto* watcher = static_cast<TWatcher*>(self);
    Fl_Window* box = Fl::modal();
    if (box && box->shown()) {
      TMessageBoxSeen seen{FromUtf8(box->label() ? box->label() : ""), {}, {}};
      for (int i = 0; i < box->children(); ++i)
        if (box->child(i)->label())
          seen.Texts.push_back(FromUtf8(box->child(i)->label()));
      if (watcher->window)
        seen.DetailsLog = DetailsLogShown(*watcher->window);
      watcher->closer.Record(std::move(seen));
      box->hide();
    }
    Fl::repeat_timeout(0.02, &Look, self);
  }

  TMessageBoxCloser& closer;
  TFormView* window;
};

TMessageBoxCloser::TMessageBoxCloser(TFormView* window) : watcher_(std::make_unique<TWatcher>(*this, window)) {}
TMessageBoxCloser::~TMessageBoxCloser() = default;
