// What a user does to the Windows window: clicks, the close button, message boxes, and
// pictures of the window taken from the screen.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "window_fixture.h"

namespace {

HWND Window(TFormView& view, TControlId control) { return static_cast<HWND>(view.Handle(control)); }

// The buffer holds the length plus one for the terminating null. GetWindowTextW returns the number
// of characters copied, which is then used to cut the string. For example, a length of 5 gives a
// buffer of 6, five characters are copied, and the string is resized to 5. A result of zero or
// less gives an empty string.
std::u16string TextOf(HWND window) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  int length = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return text;
}

}  // namespace

void ClickDetailsButton(TFormView& view) {
  // SendMessageW returns only after the button has handled the click. The pump then lets the
  // messages posted in answer to the click run.
  SendMessageW(Window(view, TControlId::ButtonDetails), BM_CLICK, 0, 0);
  PumpFor(50);
}

void CloseAsTheUser(TFormView& view) {
  // This is the command that the frame's close button produces. It is posted, not sent, so it is
  // handled only once PumpFor runs the loop.
  PostMessageW(Window(view, TControlId::FormUpdater), WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpFor(100);
}

int ScreenWidth() {
  // In the view's pixels, those of 96 DPI.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Scales the screen width from the system DPI down to 96 DPI. For example, 1920 pixels at 144
  // DPI gives MulDiv(1920, 96, 144) = 1280.
  return MulDiv(GetSystemMetrics(SM_CXSCREEN), 96, dpi);
}

std::u16string DetailsLogShown(TFormView& view) { return TextOf(Window(view, TControlId::MemoLog)); }

bool HorizontalScrollBarShown(TFormView& view) {
  return GetWindowLongPtrW(Window(view, TControlId::MemoLog), GWL_STYLE) & WS_HSCROLL;
}

bool VerticalScrollBarShown(TFormView& view) {
  return GetWindowLongPtrW(Window(view, TControlId::MemoLog), GWL_STYLE) & WS_VSCROLL;
}

void SaveScreenshot(TFormView& view, const std::string& name) {
  const char* folder = std::getenv("UPDATE_SCREENSHOTS");
  if (!folder || !*folder)
    return;
  std::filesystem::create_directories(folder);
  HWND window = Window(view, TControlId::FormUpdater);
  // RDW_UPDATENOW paints the frame and every child before the call returns. The pump then gives
  // any posted follow-up time to run.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpFor(200);
  RECT place;
  // This is the outer rectangle in screen coordinates. BitBlt copies whatever the screen shows
  // there, including any window lying on top.
  GetWindowRect(window, &place);
  const int width = place.right - place.left, height = place.bottom - place.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up rows, as a .bmp file keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // bits points at the pixel memory that BitBlt fills and that is written to the file below.
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
  // Makes sure the BitBlt has finished writing into bits before they are read.
  GdiFlush();
  // Each row is padded to a multiple of 4 bytes. For example, a width of 101 gives 303 bytes,
  // which rounds up to 306.
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // With 24 bits per pixel there is no color table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + row * static_cast<DWORD>(height);
  std::ofstream out(std::string(folder) + "/" + name + ".bmp", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof(file));
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(row * static_cast<DWORD>(height)));
  // The old object is put back before the bitmap is deleted, because a bitmap still selected into
  // a DC must not be deleted.
  SelectObject(memory, previous);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// A thread of its own finds the box by its class and title and presses OK, as a user
// would: the UI thread is inside the box's modal loop meanwhile.
struct TMessageBoxCloser::TWatcher {
  TWatcher(TMessageBoxCloser& closer, TFormView* window)
      : thread([this, &closer, window] {
          const std::u16string title = Application().Title;
          while (!stop) {
            // Finds any top-level dialog-class window whose title is the program's title.
            HWND box = FindWindowW(L"#32770", reinterpret_cast<const wchar_t*>(title.c_str()));
            if (box && IsWindowVisible(box)) {
              TMessageBoxSeen seen{TextOf(box), {}, {}};
              // The box's children include its buttons, so their captions are among the Texts.
              for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                seen.Texts.push_back(TextOf(child));
              if (window)
                seen.DetailsLog = DetailsLogShown(*window);
              closer.Record(std::move(seen));
              // The command acts as a press of OK. SendMessageW waits until the box has handled
              // it.
              SendMessageW(box, WM_COMMAND, IDOK, 0);
              // Waits for the box to be destroyed so that the same box is not recorded twice. stop
              // ends the wait early.
              while (IsWindow(box) && !stop)
                Sleep(10);
            }
            Sleep(20);
          }
        }) {}
  ~TWatcher() {
    // The thread checks stop at least every 20 ms, and join keeps the thread from outliving the
    // closer it records into.
    stop = true;
    thread.join();
  }
  // stop is declared before thread, so it is already initialized when the thread starts reading
  // it.
  std::atomic<bool> stop{false};
  std::thread thread;
};

TMessageBoxCloser::TMessageBoxCloser(TFormView* window) : watcher_(std::make_unique<TWatcher>(*this, window)) {}
// watcher_ is declared after mutex_ and seen_, so it is destroyed first: the watcher thread is
// joined while seen_ and mutex_ still exist.
TMessageBoxCloser::~TMessageBoxCloser() = default;
