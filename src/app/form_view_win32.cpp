// The updater window on Windows: a native window with a static label, a push button, a
// multi-line edit control and a progress bar of the common controls.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>

#include "app/form_view.h"
#include "app/resources/resources.h"
#include "base/ascii_case.h"
#include "base/text.h"
#include "platform/exception.h"
#include "platform/main_thread.h"

namespace {

constexpr UINT kRunPostedMessage = WM_APP + 1;
// Lines that arrive within this many milliseconds of the last ones reach the details log
// together: every change of the edit control's text costs it a few milliseconds with its
// scroll bars (about ten under Wine), and more as its text grows, whatever the length of
// the change. The wait is also at least twenty times what the last change cost, so that
// the changes take a small share of the time however long the log; but at most a second,
// as a change also costs more the more lines it adds, and the wait would otherwise grow
// without end while lines keep coming.
constexpr DWORD kLogFlushMs = 50;
constexpr DWORD kLogFlushShare = 20;
constexpr DWORD kLogFlushMaxMs = 1000;
constexpr UINT_PTR kLogFlushTimer = 1;
// Not IDOK or IDCANCEL, which the dialog keys send.
constexpr int kButtonDetailsId = 100;
constexpr wchar_t kClassName[] = L"TFormUpdater";

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::u16string WindowText(HWND window) {
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  int length = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(std::max(length, 0)));
  return text;
}

int Index(TControlId control) { return static_cast<int>(control); }

COLORREF ToColorRef(TColor color, TColor fallback);

// The program is system DPI aware (its manifest says so): the system does not stretch its
// window, which is made at the DPI of the screen instead. The layouts, the form and this
// view's callers give places, sizes and font heights in pixels at 96 DPI, the DPI the
// layouts were made at; the view scales them on the way in and back on the way out.
int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen)
    ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// A GDI object released with its owner.
template <typename Handle>
class TGdiObject {
public:
  TGdiObject() = default;
  ~TGdiObject() { Reset(nullptr); }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  void Reset(Handle handle) {
    if (handle_)
      DeleteObject(handle_);
    handle_ = handle;
  }
  Handle Get() const { return handle_; }

private:
  Handle handle_ = nullptr;
};

class TFormViewWin32 final : public TFormView {
public:
  explicit TFormViewWin32(TFormEvents& form);
  ~TFormViewWin32() override;

  void SetBound(TControlId control, TBound bound, int value) override;
  int Bound(TControlId control, TBound bound) const override;
  void SetCaption(TControlId control, const std::u16string& text) override;
  std::u16string Caption(TControlId control) const override;
  void SetBorderStyle(TBorderStyle style) override;
  void SetPosition(TPosition position) override;
  void SetColor(TControlId control, TColor color) override;
  void SetFont(TControlId control, const TFontSpec& font) override;
  void SetTabOrder(TControlId control, int order) override;
  void SetAutoSize(bool on) override;
  void SetScrollBars(TScrollStyle style) override;
  TScrollStyle ScrollBars() const override { return scroll_bars_; }
  void SetWordWrap(bool on) override;
  void SetVisible(TControlId control, bool visible) override;
  bool Visible(TControlId control) const override;
  void SetProgress(int position, int maximum) override;
  int ProgressPosition() const override { return static_cast<int>(SendMessageW(progress_, PBM_GETPOS, 0, 0)); }
  int ProgressMaximum() const override {
    return static_cast<int>(SendMessageW(progress_, PBM_GETRANGE, FALSE, 0));
  }
  void AppendLogLine(const std::u16string& text) override;
  std::u16string LogText() const override { return WindowText(memo_) + pending_log_; }
  bool LastLogLineVisible() const override;
  void ShowMessageBox(const std::u16string& text) override;
  void Show() override;
  bool Showing() const override { return hwnd_ && IsWindowVisible(hwnd_); }
  void Close() override;
  void* Handle(TControlId control) const override { return Window(control); }

private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  HWND Window(TControlId control) const;
  RECT PlaceInClient(HWND control) const;
  void CreateMemo(const std::u16string& text);
  // Moves the lines waiting in pending_log_ into the control and scrolls to the end.
  void FlushLog() const;
  void FitLabelToText();
  void CenterIfPositioned();
  void SortTabOrder();
  HBRUSH ColorBrush(TControlId control, HDC dc);

  TFormEvents& form_;
  HWND hwnd_ = nullptr;
  HWND label_ = nullptr;
  HWND button_ = nullptr;
  HWND memo_ = nullptr;
  HWND progress_ = nullptr;
  // Appended lines not yet in the control, and when the control last received lines.
  mutable std::u16string pending_log_;
  mutable DWORD last_flush_ = 0;
  mutable DWORD flush_wait_ = kLogFlushMs;
  mutable bool flush_timer_ = false;
  std::array<TColor, kControlCount> colors_{clBtnFace, clBtnFace, clBtnFace, clWindow, clBtnFace};
  std::array<TFontSpec, kControlCount> font_specs_{};
  std::array<TGdiObject<HFONT>, kControlCount> fonts_;
  std::array<TGdiObject<HBRUSH>, kControlCount> brushes_;
  std::array<int, kControlCount> tab_orders_{-1, -1, 0, 1, -1};
  TPosition position_ = TPosition::poDesigned;
  TScrollStyle scroll_bars_ = TScrollStyle::ssNone;
  bool word_wrap_ = true;
  bool auto_size_ = true;
  const int dpi_ = SystemDpi();
  int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
  int Unscaled(int pixels) const { return MulDiv(pixels, 96, dpi_); }
};

void RegisterWindowClass() {
  static bool registered = false;
  if (registered)
    return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The program's own icon, at the sizes the system shows in the caption and the taskbar.
  window_class.hIcon = static_cast<HICON>(LoadImageW(window_class.hInstance, MAKEINTRESOURCEW(UPDATE_ICON),
                                                     IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                     GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(window_class.hInstance, MAKEINTRESOURCEW(UPDATE_ICON),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class))
    ThrowLastOsError(u"RegisterClassExW");
  registered = true;
}

TFormViewWin32::TFormViewWin32(TFormEvents& form) : form_(form) {
  RegisterWindowClass();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, kClassName, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                          CW_USEDEFAULT, 320, 240, nullptr, nullptr, instance, nullptr);
  if (!hwnd_)
    ThrowLastOsError(u"CreateWindowExW");
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  label_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, hwnd_,
                           nullptr, instance, nullptr);
  button_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                            hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonDetailsId)), instance,
                            nullptr);
  // Hidden until the files are installed; it takes no input, so it is no tab stop.
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, 0, 0, 0, 0, hwnd_, nullptr, instance,
                              nullptr);
  if (!label_ || !button_ || !progress_)
    ThrowLastOsError(u"CreateWindowExW");
  CreateMemo(u"");
  HWND window = hwnd_;
  MainThreadQueue().Bind([window] { PostMessageW(window, kRunPostedMessage, 0, 0); });
}

TFormViewWin32::~TFormViewWin32() {
  MainThreadQueue().Bind(nullptr);
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void TFormViewWin32::CreateMemo(const std::u16string& text) {
  RECT place{Scaled(4), Scaled(60), Scaled(4 + 345), Scaled(60 + 149)};
  if (memo_) {
    place = PlaceInClient(memo_);
    DestroyWindow(memo_);
  }
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  if (!word_wrap_)
    style |= ES_AUTOHSCROLL;
  if (scroll_bars_ == TScrollStyle::ssHorizontal || scroll_bars_ == TScrollStyle::ssBoth)
    style |= WS_HSCROLL;
  if (scroll_bars_ == TScrollStyle::ssVertical || scroll_bars_ == TScrollStyle::ssBoth)
    style |= WS_VSCROLL;
  memo_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, place.left, place.top, place.right - place.left,
                          place.bottom - place.top, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!memo_)
    ThrowLastOsError(u"CreateWindowExW");
  // The default limit (32767 characters) would stop a long details log.
  SendMessageW(memo_, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  if (fonts_[Index(TControlId::MemoLog)].Get())
    SendMessageW(memo_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[Index(TControlId::MemoLog)].Get()), FALSE);
  SetWindowTextW(memo_, Wide(text));
  pending_log_.clear();  // the text given holds them
  SortTabOrder();
}

HWND TFormViewWin32::Window(TControlId control) const {
  switch (control) {
    case TControlId::FormUpdater: return hwnd_;
    case TControlId::LabelBottom: return label_;
    case TControlId::ButtonDetails: return button_;
    case TControlId::MemoLog: return memo_;
    case TControlId::ProgressFiles: return progress_;
  }
  return nullptr;
}

SIZE DeviceClientSize(HWND window) {
  RECT area;
  GetClientRect(window, &area);
  return {area.right - area.left, area.bottom - area.top};
}

RECT TFormViewWin32::PlaceInClient(HWND control) const {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

void TFormViewWin32::SetBound(TControlId control, TBound bound, int value) {
  HWND window = Window(control);
  RECT place;
  if (control == TControlId::FormUpdater)
    GetWindowRect(hwnd_, &place);
  else
    place = PlaceInClient(window);
  int left = place.left, top = place.top;
  int width = place.right - place.left, height = place.bottom - place.top;
  value = Scaled(value);
  switch (bound) {
    case TBound::Left: left = value; break;
    case TBound::Top: top = value; break;
    case TBound::Width: width = value; break;
    case TBound::Height: height = value; break;
    case TBound::ClientWidth: width += value - DeviceClientSize(window).cx; break;
    case TBound::ClientHeight: height += value - DeviceClientSize(window).cy; break;
  }
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (control == TControlId::LabelBottom && auto_size_ && (bound == TBound::Width || bound == TBound::Height))
    FitLabelToText();
}

int TFormViewWin32::Bound(TControlId control, TBound bound) const {
  HWND window = Window(control);
  RECT place;
  if (bound == TBound::ClientWidth || bound == TBound::ClientHeight) {
    GetClientRect(window, &place);
  } else if (control == TControlId::FormUpdater) {
    GetWindowRect(hwnd_, &place);
  } else {
    place = PlaceInClient(window);
  }
  switch (bound) {
    case TBound::Left: return Unscaled(place.left);
    case TBound::Top: return Unscaled(place.top);
    case TBound::Width:
    case TBound::ClientWidth: return Unscaled(place.right - place.left);
    case TBound::Height:
    case TBound::ClientHeight: return Unscaled(place.bottom - place.top);
  }
  return 0;
}

void TFormViewWin32::SetCaption(TControlId control, const std::u16string& text) {
  HWND window = Window(control);
  if (control == TControlId::MemoLog)
    return;
  if (control != TControlId::LabelBottom) {
    SetWindowTextW(window, Wide(text));
    return;
  }
  // The details log shows what was written before the status line changes.
  FlushLog();
  RECT before = PlaceInClient(label_);
  SetWindowTextW(label_, Wide(text));
  if (auto_size_)
    FitLabelToText();
  // The status line is repainted now: the worker may stay busy until its next report.
  RECT after = PlaceInClient(label_);
  RECT both;
  UnionRect(&both, &before, &after);
  RedrawWindow(hwnd_, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

std::u16string TFormViewWin32::Caption(TControlId control) const { return WindowText(Window(control)); }

void TFormViewWin32::FitLabelToText() {
  // An empty label keeps the height of one line.
  const std::u16string caption = WindowText(label_);
  const std::u16string text = caption.empty() ? std::u16string(1, u' ') : caption;
  HDC dc = GetDC(label_);
  HGDIOBJ previous = SelectObject(dc, fonts_[Index(TControlId::LabelBottom)].Get());
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, Wide(text), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, previous);
  ReleaseDC(label_, dc);
  SetWindowPos(label_, nullptr, 0, 0, extent.right, extent.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormViewWin32::SetBorderStyle(TBorderStyle border_style) {
  DWORD style = WS_CAPTION | WS_SYSMENU;
  DWORD ex_style = WS_EX_APPWINDOW;
  switch (border_style) {
    case TBorderStyle::bsNone: style = WS_POPUP; break;
    case TBorderStyle::bsSingle: style |= WS_BORDER | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case TBorderStyle::bsSizeable: style = WS_OVERLAPPEDWINDOW; break;
    case TBorderStyle::bsDialog:
      style |= WS_DLGFRAME;
      ex_style |= WS_EX_DLGMODALFRAME;
      break;
    case TBorderStyle::bsToolWindow:
      style |= WS_BORDER;
      ex_style |= WS_EX_TOOLWINDOW;
      break;
    case TBorderStyle::bsSizeToolWin:
      style |= WS_THICKFRAME;
      ex_style |= WS_EX_TOOLWINDOW;
      break;
  }
  style |= WS_CLIPCHILDREN | (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE);
  SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style));
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(ex_style));
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormViewWin32::SetPosition(TPosition position) {
  position_ = position;
  CenterIfPositioned();
}

void TFormViewWin32::CenterIfPositioned() {
  // The window has no owner: centring on a main or owner window centres on the screen.
  if (position_ != TPosition::poScreenCenter && position_ != TPosition::poDesktopCenter &&
      position_ != TPosition::poMainFormCenter && position_ != TPosition::poOwnerFormCenter)
    return;
  RECT place;
  GetWindowRect(hwnd_, &place);
  int width = place.right - place.left, height = place.bottom - place.top;
  int left, top;
  if (position_ == TPosition::poDesktopCenter) {
    left = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2;
    top = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2;
  } else {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormViewWin32::SetColor(TControlId control, TColor color) {
  colors_[Index(control)] = color;
  brushes_[Index(control)].Reset(nullptr);
  // The bar's groove; a visual style draws its own.
  if (control == TControlId::ProgressFiles)
    SendMessageW(progress_, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(ToColorRef(color, clBtnFace)));
  InvalidateRect(Window(control), nullptr, TRUE);
}

COLORREF ToColorRef(TColor color, TColor fallback) {
  if ((color & 0xFF000000) == 0xFF000000)
    return GetSysColor(static_cast<int>(color & 0xFF));
  if (color & 0xFF000000)  // clDefault, clNone
    return ToColorRef(fallback, clWindow);
  return color & 0x00FFFFFF;
}

HBRUSH TFormViewWin32::ColorBrush(TControlId control, HDC dc) {
  const TColor fallback = control == TControlId::MemoLog ? clWindow : clBtnFace;
  COLORREF back = ToColorRef(colors_[Index(control)], fallback);
  if (!brushes_[Index(control)].Get())
    brushes_[Index(control)].Reset(CreateSolidBrush(back));
  if (dc) {
    SetTextColor(dc, ToColorRef(font_specs_[Index(control)].Color, clWindowText));
    SetBkColor(dc, back);
  }
  return brushes_[Index(control)].Get();
}

void TFormViewWin32::SetFont(TControlId control, const TFontSpec& spec) {
  // MS Sans Serif is a bitmap font drawn for 96 DPI, which the system would enlarge by
  // whole multiples: at any other DPI its outline twin draws the same letters sharp.
  const std::u16string name = dpi_ != 96 && SameTextIgnoringAsciiCase(spec.Name, u"MS Sans Serif")
                                  ? u"Microsoft Sans Serif"
                                  : spec.Name;
  HFONT font = CreateFontW(Scaled(spec.Height), 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL, spec.Italic, spec.Underline,
                           spec.StrikeOut, static_cast<BYTE>(spec.Charset), OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(name));
  if (!font)
    ThrowLastOsError(u"CreateFontW");
  HWND window = Window(control);
  if (control != TControlId::FormUpdater)
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The control lets go of the old font before it is deleted.
  fonts_[Index(control)].Reset(font);
  font_specs_[Index(control)] = spec;
  if (control == TControlId::LabelBottom && auto_size_)
    FitLabelToText();
  InvalidateRect(window, nullptr, TRUE);
}

void TFormViewWin32::SetTabOrder(TControlId control, int order) {
  tab_orders_[Index(control)] = order;
  SortTabOrder();
}

void TFormViewWin32::SortTabOrder() {
  // Dialog keys move through the controls in z-order.
  std::array<TControlId, 2> stops{TControlId::ButtonDetails, TControlId::MemoLog};
  std::stable_sort(stops.begin(), stops.end(),
                   [this](TControlId a, TControlId b) { return tab_orders_[Index(a)] < tab_orders_[Index(b)]; });
  HWND after = HWND_TOP;
  for (TControlId control : stops) {
    SetWindowPos(Window(control), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = Window(control);
  }
}

void TFormViewWin32::SetAutoSize(bool on) {
  auto_size_ = on;
  if (on)
    FitLabelToText();
}

void TFormViewWin32::SetScrollBars(TScrollStyle style) {
  if (style == scroll_bars_)
    return;
  scroll_bars_ = style;
  CreateMemo(LogText());
}

void TFormViewWin32::SetWordWrap(bool on) {
  if (on == word_wrap_)
    return;
  word_wrap_ = on;
  CreateMemo(LogText());
}

void TFormViewWin32::SetVisible(TControlId control, bool visible) {
  if (control != TControlId::FormUpdater)
    ShowWindow(Window(control), visible ? SW_SHOWNA : SW_HIDE);
}

bool TFormViewWin32::Visible(TControlId control) const {
  return (GetWindowLongPtrW(Window(control), GWL_STYLE) & WS_VISIBLE) != 0;
}

void TFormViewWin32::SetProgress(int position, int maximum) {
  SendMessageW(progress_, PBM_SETRANGE32, 0, maximum);
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  UpdateWindow(progress_);
}

void TFormViewWin32::AppendLogLine(const std::u16string& text) {
  pending_log_ += text + u"\r\n";
  const DWORD since = GetTickCount() - last_flush_;
  if (since >= flush_wait_) {
    FlushLog();
  } else if (!flush_timer_) {
    SetTimer(hwnd_, kLogFlushTimer, flush_wait_ - since, nullptr);
    flush_timer_ = true;
  }
}

void TFormViewWin32::FlushLog() const {
  if (flush_timer_) {
    KillTimer(hwnd_, kLogFlushTimer);
    flush_timer_ = false;
  }
  if (pending_log_.empty())
    return;
  const DWORD start = GetTickCount();
  // Replacing the empty selection at the end appends without rebuilding the text.
  LRESULT end = SendMessageW(memo_, WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(memo_, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(pending_log_)));
  SendMessageW(memo_, WM_VSCROLL, SB_BOTTOM, 0);
  // Painted here, so that the cost measured below is the whole cost of the change.
  UpdateWindow(memo_);
  pending_log_.clear();
  last_flush_ = GetTickCount();
  flush_wait_ = std::clamp(kLogFlushShare * (last_flush_ - start), kLogFlushMs, kLogFlushMaxMs);
}

bool TFormViewWin32::LastLogLineVisible() const {
  FlushLog();
  LRESULT lines = SendMessageW(memo_, EM_GETLINECOUNT, 0, 0);
  // The text ends with a line break: the last line of text is the one before the end.
  LRESULT last = lines >= 2 ? lines - 2 : 0;
  LRESULT first_visible = SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0);
  RECT area;
  SendMessageW(memo_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  HDC dc = GetDC(memo_);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(memo_, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(memo_, dc);
  LRESULT visible = std::max<LRESULT>(1, (area.bottom - area.top) / std::max<LONG>(1, metrics.tmHeight));
  return last >= first_visible && last < first_visible + visible;
}

void TFormViewWin32::ShowMessageBox(const std::u16string& text) {
  // The lines written before the box are in the details log while it waits for the user.
  FlushLog();
  MessageBoxW(hwnd_, Wide(text), Wide(form_.MessageBoxTitle()), MB_OK);
}

void TFormViewWin32::Show() {
  CenterIfPositioned();
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
}

void TFormViewWin32::Close() {
  if (hwnd_)
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TFormViewWin32::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* view = reinterpret_cast<TFormViewWin32*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!view)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  // A failure must not cross the system's call-back: it is shown, as the toolkit would.
  try {
    return view->HandleMessage(message, wparam, lparam);
  } catch (const Exception& failure) {
    view->ShowMessageBox(failure.Message());
  } catch (const std::exception& failure) {
    view->ShowMessageBox(FromUtf8(failure.what()));
  }
  return 0;
}

LRESULT TFormViewWin32::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE)
        form_.FormActivate();
      break;
    case WM_CLOSE: {
      bool can_close = true;
      form_.FormCloseQuery(can_close);
      if (can_close)
        ShowWindow(hwnd_, SW_HIDE);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kButtonDetailsId && HIWORD(wparam) == BN_CLICKED) {
        form_.ButtonDetailsClick();
        return 0;
      }
      break;
    case kRunPostedMessage:
      MainThreadQueue().RunPosted();
      return 0;
    case WM_TIMER:
      if (wparam == kLogFlushTimer) {
        FlushLog();
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(hwnd_, &area);
      FillRect(reinterpret_cast<HDC>(wparam), &area, ColorBrush(TControlId::FormUpdater, nullptr));
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == label_)
        return reinterpret_cast<LRESULT>(ColorBrush(TControlId::LabelBottom, reinterpret_cast<HDC>(wparam)));
      break;
    case WM_CTLCOLOREDIT:
      if (reinterpret_cast<HWND>(lparam) == memo_)
        return reinterpret_cast<LRESULT>(ColorBrush(TControlId::MemoLog, reinterpret_cast<HDC>(wparam)));
      break;
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(ColorBrush(TControlId::FormUpdater, nullptr));
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace

std::unique_ptr<TFormView> CreateFormView(TFormEvents& form) { return std::make_unique<TFormViewWin32>(form); }
