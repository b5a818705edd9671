// The updater window on Linux: an FLTK window with a status label, a push button, a
// multi-line text editor and a progress bar.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "app/form_view.h"
#include "base/exception.h"
#include "base/text.h"
#include "platform/main_thread.h"

namespace {

int Index(TControlId control) { return static_cast<int>(control); }

constexpr std::chrono::duration<double> kLogFlushWait = std::chrono::milliseconds(50);

// A failure in a handler is shown and the window goes on, as the toolkit of the
// original window did.
template <typename Handler>
void Guarded(const TFormEvents& form, Handler handler) {
  try {
    handler();
  } catch (const Exception& failure) {
    fl_message_title(ToUtf8(form.MessageBoxTitle()).c_str());
    fl_alert("%s", ToUtf8(failure.Message()).c_str());
  } catch (const std::exception& failure) {
    fl_message_title(ToUtf8(form.MessageBoxTitle()).c_str());
    fl_alert("%s", failure.what());
  }
}

// FLTK draws UTF-8 and ends lines with LF alone.
std::string ToFltkText(const std::u16string& text) {
  std::string utf8 = ToUtf8(text);
  utf8.erase(std::remove(utf8.begin(), utf8.end(), '\r'), utf8.end());
  return utf8;
}

std::u16string FromFltkText(const char* text) {
  std::u16string result;
  for (char16_t c : FromUtf8(text ? text : "")) {
    if (c == u'\n')
      result += u'\r';
    result += c;
  }
  return result;
}

Fl_Color ToFlColor(TColor color, TColor fallback) {
  if ((color & 0xFF000000) == 0xFF000000) {
    switch (color) {
      case clWindow:
      case 0xFF000018:  // clInfoBk
        return FL_BACKGROUND2_COLOR;
      case clWindowText:
      case 0xFF000012:  // clBtnText
      case 0xFF000007:  // clMenuText
      case 0xFF000017:  // clInfoText
        return FL_FOREGROUND_COLOR;
      case 0xFF00000D: return FL_SELECTION_COLOR;  // clHighlight
      case 0xFF000011: return FL_INACTIVE_COLOR;   // clGrayText
      default: return FL_BACKGROUND_COLOR;
    }
  }
  if (color & 0xFF000000)  // clDefault, clNone
    return ToFlColor(fallback, clBtnFace);
  return fl_rgb_color(static_cast<uchar>(color & 0xFF), static_cast<uchar>((color >> 8) & 0xFF),
                      static_cast<uchar>((color >> 16) & 0xFF));
}

struct TFlFont {
  Fl_Font Face;
  Fl_Fontsize Size;
};

TFlFont ToFlFont(const TFontSpec& spec) {
  std::string name = ToUtf8(spec.Name);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  Fl_Font face = FL_HELVETICA;
  if (name.find("courier") != std::string::npos || name.find("mono") != std::string::npos ||
      name.find("consol") != std::string::npos)
    face = FL_COURIER;
  else if (name.find("times") != std::string::npos || name.find("serif") == 0)
    face = FL_TIMES;
  else if (name.find("symbol") != std::string::npos)
    face = FL_SYMBOL;
  if (face != FL_SYMBOL)
    face += (spec.Bold ? FL_BOLD : 0) + (spec.Italic ? FL_ITALIC : 0);
  // A negative height is the character height in pixels; a positive one includes the
  // internal leading, about a fifth of it.
  int size = spec.Height < 0 ? -spec.Height : spec.Height * 4 / 5;
  return {face, std::max(size, 1)};
}

// The status line: its text drawn as it is, '@' and '&' included.
class TStatusLabel final : public Fl_Widget {
public:
  TStatusLabel() : Fl_Widget(0, 0, 4, 13) { box(FL_NO_BOX); }
  void Text(const std::u16string& text) { text_ = ToFltkText(text), utf16_ = text; }
  const std::u16string& Text() const { return utf16_; }
  void Fit() {
    // An empty label keeps the height of one line.
    const char* text = text_.empty() ? " " : text_.c_str();
    fl_font(labelfont(), labelsize());
    int width = 0, height = 0;
    fl_measure(text, width, height, 0);
    size(width, height);
  }

protected:
  void draw() override {
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP,
            nullptr, 0);
  }

private:
  std::string text_;
  std::u16string utf16_;
};

// A text buffer whose gap grows with the text: appending costs the same however long
// the log already is (the toolkit's fixed gap would copy the whole text every kilobyte).
class TLogBuffer final : public Fl_Text_Buffer {
public:
  void AppendText(const std::string& text) {
    mPreferredGapSize = std::max(1024, length());
    append(text.c_str());
  }
};

class TMemoEditor final : public Fl_Text_Editor {
public:
  TMemoEditor() : Fl_Text_Editor(0, 0, 345, 149) {}
  bool PositionShown(int position) const {
    int x = 0, y = 0;
    return position_to_xy(position, &x, &y) != 0;
  }
};

class TFormViewFltk;

class TFormWindow final : public Fl_Double_Window {
public:
  explicit TFormWindow(TFormViewFltk& view) : Fl_Double_Window(320, 240), view_(view) {}
  int handle(int event) override;

private:
  TFormViewFltk& view_;
};

class TFormViewFltk final : public TFormView {
public:
  explicit TFormViewFltk(TFormEvents& form);
  ~TFormViewFltk() override;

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
  bool Visible(TControlId control) const override { return Widget(control)->visible() != 0; }
  void SetProgress(int position, int maximum) override;
  int ProgressPosition() const override { return progress_position_; }
  int ProgressMaximum() const override { return progress_maximum_; }
  void AppendLogLine(const std::u16string& text) override;
  std::u16string LogText() const override;
  bool LastLogLineVisible() const override;
  void ShowMessageBox(const std::u16string& text) override;
  void Show() override;
  bool Showing() const override { return window_->shown() && window_->visible(); }
  void Close() override;
  void* Handle(TControlId control) const override { return Widget(control); }

  void Activated();
  void ActivateSoon() { Fl::add_timeout(0.0, &ActivateNow, this); }

private:
  static void ActivateNow(void* view) { static_cast<TFormViewFltk*>(view)->Activated(); }
  static void RunPosted(void*) { MainThreadQueue().RunPosted(); }
  static void FlushLogNow(void* view) { static_cast<TFormViewFltk*>(view)->FlushLog(); }
  static void CloseRequested(Fl_Widget*, void* view);
  static void ButtonClicked(Fl_Widget*, void* view);
  Fl_Widget* Widget(TControlId control) const;
  void CenterIfPositioned();
  void ApplyMemoStyle();
  void RedrawNow();
  // Moves the lines waiting in pending_log_ into the editor and scrolls to the end.
  void FlushLog() const;

  TFormEvents& form_;
  mutable TLogBuffer buffer_;  // outlives the editor that shows it
  std::unique_ptr<TFormWindow> window_;  // owns the controls
  TStatusLabel* label_;
  Fl_Button* button_;
  TMemoEditor* memo_;
  Fl_Progress* progress_;
  int progress_position_ = 0, progress_maximum_ = 100;  // exact: the toolkit keeps floats
  // Appended lines not yet in the editor: laying out and scrolling for every line cost
  // more than the rest of a run, so lines arriving together go in at once.
  mutable std::string pending_log_;
  mutable std::chrono::steady_clock::time_point last_flush_;
  std::array<TColor, kControlCount> colors_{clBtnFace, clBtnFace, clBtnFace, clWindow, clBtnFace};
  std::array<int, kControlCount> tab_orders_{-1, -1, 0, 1, -1};
  TPosition position_ = TPosition::poDesigned;
  TScrollStyle scroll_bars_ = TScrollStyle::ssNone;
  bool word_wrap_ = true;
  bool auto_size_ = true;
};

int TFormWindow::handle(int event) {
  int used = Fl_Double_Window::handle(event);
  // The window becomes the active one: shown, or given the focus back.
  if (event == FL_SHOW || event == FL_FOCUS)
    view_.ActivateSoon();
  return used;
}

TFormViewFltk::TFormViewFltk(TFormEvents& form) : form_(form) {
  fl_open_display();
  window_ = std::make_unique<TFormWindow>(*this);
  window_->begin();
  label_ = new TStatusLabel();
  button_ = new Fl_Button(4, 32, 73, 25);
  memo_ = new TMemoEditor();
  progress_ = new Fl_Progress(0, 0, 1, 1);
  window_->end();
  // Hidden until the files are installed; the bar in the selection colour, as the
  // system's bars are.
  progress_->hide();
  progress_->selection_color(FL_SELECTION_COLOR);
  window_->callback(&CloseRequested, this);
  button_->callback(&ButtonClicked, this);
  memo_->buffer(&buffer_);
  memo_->textfont(FL_HELVETICA);
  ApplyMemoStyle();
  for (int control = 0; control < kControlCount; ++control)
    SetColor(static_cast<TControlId>(control), colors_[control]);
  MainThreadQueue().Bind([] { Fl::awake(&TFormViewFltk::RunPosted, nullptr); });
}

TFormViewFltk::~TFormViewFltk() {
  MainThreadQueue().Bind(nullptr);
  Fl::remove_timeout(&ActivateNow, this);
  Fl::remove_timeout(&FlushLogNow, this);
}

Fl_Widget* TFormViewFltk::Widget(TControlId control) const {
  switch (control) {
    case TControlId::FormUpdater: return window_.get();
    case TControlId::LabelBottom: return label_;
    case TControlId::ButtonDetails: return button_;
    case TControlId::MemoLog: return memo_;
    case TControlId::ProgressFiles: return progress_;
  }
  return nullptr;
}

void TFormViewFltk::SetBound(TControlId control, TBound bound, int value) {
  Fl_Widget* widget = Widget(control);
  int left = widget->x(), top = widget->y(), width = widget->w(), height = widget->h();
  // The frame lies around the client area; a window manager may draw none.
  const bool is_form = control == TControlId::FormUpdater;
  const int frame_width = is_form ? window_->decorated_w() - window_->w() : 0;
  const int frame_height = is_form ? window_->decorated_h() - window_->h() : 0;
  switch (bound) {
    case TBound::Left: left = value; break;
    case TBound::Top: top = value; break;
    case TBound::Width: width = value - frame_width; break;
    case TBound::Height: height = value - frame_height; break;
    case TBound::ClientWidth: width = value; break;
    case TBound::ClientHeight: height = value; break;
  }
  widget->resize(left, top, std::max(width, 1), std::max(height, 1));
  if (control == TControlId::LabelBottom && auto_size_)
    label_->Fit();
  window_->redraw();
}

int TFormViewFltk::Bound(TControlId control, TBound bound) const {
  Fl_Widget* widget = Widget(control);
  const bool is_form = control == TControlId::FormUpdater;
  switch (bound) {
    case TBound::Left: return widget->x();
    case TBound::Top: return widget->y();
    case TBound::Width: return is_form ? window_->decorated_w() : widget->w();
    case TBound::Height: return is_form ? window_->decorated_h() : widget->h();
    case TBound::ClientWidth: return widget->w();
    case TBound::ClientHeight: return widget->h();
  }
  return 0;
}

void TFormViewFltk::SetCaption(TControlId control, const std::u16string& text) {
  switch (control) {
    case TControlId::FormUpdater: window_->copy_label(ToFltkText(text).c_str()); break;
    case TControlId::ButtonDetails: button_->copy_label(ToFltkText(text).c_str()); break;
    case TControlId::LabelBottom:
      label_->Text(text);
      if (auto_size_)
        label_->Fit();
      FlushLog();  // the lines before a new status are shown with it
      // The status line is repainted now: the worker may stay busy until its next report.
      RedrawNow();
      break;
    case TControlId::MemoLog:
    case TControlId::ProgressFiles: break;
  }
}

std::u16string TFormViewFltk::Caption(TControlId control) const {
  switch (control) {
    case TControlId::FormUpdater: return FromUtf8(window_->label() ? window_->label() : "");
    case TControlId::ButtonDetails: return FromUtf8(button_->label() ? button_->label() : "");
    case TControlId::LabelBottom: return label_->Text();
    case TControlId::MemoLog:
    case TControlId::ProgressFiles: return u"";
  }
  return u"";
}

void TFormViewFltk::RedrawNow() {
  window_->redraw();
  if (window_->shown())
    Fl::flush();
}

void TFormViewFltk::SetBorderStyle(TBorderStyle style) {
  // No window manager hint gives a small caption bar; a window without a resizable
  // widget cannot be resized by the user.
  window_->border(style != TBorderStyle::bsNone);
  const bool sizeable = style == TBorderStyle::bsSizeable || style == TBorderStyle::bsSizeToolWin;
  window_->resizable(sizeable ? window_.get() : nullptr);
  if (!sizeable)
    window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
  else
    window_->size_range(1, 1);
}

void TFormViewFltk::SetPosition(TPosition position) {
  position_ = position;
  CenterIfPositioned();
}

void TFormViewFltk::CenterIfPositioned() {
  if (position_ != TPosition::poScreenCenter && position_ != TPosition::poDesktopCenter &&
      position_ != TPosition::poMainFormCenter && position_ != TPosition::poOwnerFormCenter)
    return;
  int screen_x, screen_y, screen_w, screen_h;
  Fl::screen_xywh(screen_x, screen_y, screen_w, screen_h, 0);
  window_->position(screen_x + (screen_w - window_->decorated_w()) / 2,
                    screen_y + (screen_h - window_->decorated_h()) / 2);
}

void TFormViewFltk::SetColor(TControlId control, TColor color) {
  colors_[Index(control)] = color;
  const TColor fallback = control == TControlId::MemoLog ? clWindow : clBtnFace;
  Widget(control)->color(ToFlColor(color, fallback));
  window_->redraw();
}

void TFormViewFltk::SetFont(TControlId control, const TFontSpec& spec) {
  const TFlFont font = ToFlFont(spec);
  const Fl_Color color = ToFlColor(spec.Color, clWindowText);
  switch (control) {
    case TControlId::FormUpdater:
    case TControlId::ProgressFiles: break;
    case TControlId::LabelBottom:
    case TControlId::ButtonDetails:
      Widget(control)->labelfont(font.Face);
      Widget(control)->labelsize(font.Size);
      Widget(control)->labelcolor(color);
      break;
    case TControlId::MemoLog:
      memo_->textfont(font.Face);
      memo_->textsize(font.Size);
      memo_->textcolor(color);
      break;
  }
  if (control == TControlId::LabelBottom && auto_size_)
    label_->Fit();
  window_->redraw();
}

void TFormViewFltk::SetTabOrder(TControlId control, int order) {
  tab_orders_[Index(control)] = order;
  // Keyboard navigation follows the order of the window's children.
  std::array<TControlId, 2> stops{TControlId::ButtonDetails, TControlId::MemoLog};
  std::stable_sort(stops.begin(), stops.end(),
                   [this](TControlId a, TControlId b) { return tab_orders_[Index(a)] < tab_orders_[Index(b)]; });
  for (TControlId stop : stops)
    window_->add(Widget(stop));
}

void TFormViewFltk::SetAutoSize(bool on) {
  auto_size_ = on;
  if (on)
    label_->Fit();
  window_->redraw();
}

void TFormViewFltk::ApplyMemoStyle() {
  // As in the Windows edit control, a horizontal scroll bar turns word wrap off.
  const bool horizontal = scroll_bars_ == TScrollStyle::ssHorizontal || scroll_bars_ == TScrollStyle::ssBoth;
  memo_->wrap_mode(word_wrap_ && !horizontal ? Fl_Text_Display::WRAP_AT_BOUNDS : Fl_Text_Display::WRAP_NONE, 0);
  // The toolkit shows each bar only while the text overflows; none is shown for ssNone.
  memo_->scrollbar_width(scroll_bars_ == TScrollStyle::ssNone ? 0 : Fl::scrollbar_size());
  memo_->redraw();
}

void TFormViewFltk::SetScrollBars(TScrollStyle style) {
  scroll_bars_ = style;
  ApplyMemoStyle();
}

void TFormViewFltk::SetWordWrap(bool on) {
  word_wrap_ = on;
  ApplyMemoStyle();
}

void TFormViewFltk::SetVisible(TControlId control, bool visible) {
  if (control == TControlId::FormUpdater)
    return;
  if (visible)
    Widget(control)->show();
  else
    Widget(control)->hide();
  RedrawNow();
}

void TFormViewFltk::SetProgress(int position, int maximum) {
  progress_position_ = position;
  progress_maximum_ = maximum;
  progress_->minimum(0);
  progress_->maximum(static_cast<float>(maximum));
  progress_->value(static_cast<float>(position));
  RedrawNow();
}

void TFormViewFltk::AppendLogLine(const std::u16string& text) {
  pending_log_ += ToFltkText(text) + "\n";
  // Into the editor at most every 50 ms, and by a timeout once the lines stop coming.
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - last_flush_;
  if (since >= kLogFlushWait)
    FlushLog();
  else if (!Fl::has_timeout(&FlushLogNow, this))
    Fl::add_timeout((kLogFlushWait - since).count(), &FlushLogNow, this);
}

void TFormViewFltk::FlushLog() const {
  Fl::remove_timeout(&FlushLogNow);
  if (!pending_log_.empty()) {
    buffer_.AppendText(pending_log_);
    pending_log_.clear();
    // The scroll counts only the lines between the last visible one and the end.
    memo_->insert_position(buffer_.length());
    memo_->show_insert_position();
  }
  last_flush_ = std::chrono::steady_clock::now();
}

std::u16string TFormViewFltk::LogText() const {
  char* text = buffer_.text();
  std::u16string result = FromFltkText(text) + FromFltkText(pending_log_.c_str());
  free(text);
  return result;
}

bool TFormViewFltk::LastLogLineVisible() const {
  FlushLog();
  if (buffer_.length() == 0)
    return true;
  return memo_->PositionShown(buffer_.line_start(buffer_.length() - 1));
}

void TFormViewFltk::ShowMessageBox(const std::u16string& text) {
  FlushLog();
  // The lines written before the box are drawn before it waits for the user.
  if (window_->shown())
    Fl::flush();
  fl_message_title(ToUtf8(form_.MessageBoxTitle()).c_str());
  fl_message("%s", ToFltkText(text).c_str());
  // As on other systems, closing the box gives the window back its activation.
  if (Showing())
    ActivateSoon();
}

void TFormViewFltk::Show() {
  CenterIfPositioned();
  window_->show();
  ActivateSoon();
}

void TFormViewFltk::Close() {
  bool can_close = true;
  form_.FormCloseQuery(can_close);
  if (can_close)
    window_->hide();
}

void TFormViewFltk::Activated() {
  if (Showing())
    Guarded(form_, [this] { form_.FormActivate(); });
}

void TFormViewFltk::CloseRequested(Fl_Widget*, void* view) {
  // The Escape key does not close the window; its close button and the keyboard's
  // close shortcut of the window manager do.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
    return;
  auto* self = static_cast<TFormViewFltk*>(view);
  Guarded(self->form_, [self] { self->Close(); });
}

void TFormViewFltk::ButtonClicked(Fl_Widget*, void* view) {
  auto* self = static_cast<TFormViewFltk*>(view);
  Guarded(self->form_, [self] { self->form_.ButtonDetailsClick(); });
}

}  // namespace

std::unique_ptr<TFormView> CreateFormView(TFormEvents& form) { return std::make_unique<TFormViewFltk>(form); }
