// The updater window's native face: the window and its four controls, one
// implementation per platform, driven by the form logic and by the layouts applied to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/form_events.h"

enum class TControlId { FormUpdater, LabelBottom, ButtonDetails, MemoLog, ProgressFiles };
inline constexpr int kControlCount = 5;  // the window included

// Geometry in pixels. For the window: Left/Top of its frame, Width/Height with the frame,
// ClientWidth/ClientHeight of its client area. For a control: its place in the client area.
enum class TBound { Left, Top, Width, Height, ClientWidth, ClientHeight };

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A colour as the layouts write it: 0x00BBGGRR, or 0xFF0000nn for the system colour nn.
using TColor = uint32_t;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clWindow = 0xFF000005;

struct TFontSpec {
  std::u16string Name = u"MS Sans Serif";
  int Height = -11;  // negative: character height in pixels; positive: cell height
  TColor Color = clWindowText;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  int Charset = 1;  // DEFAULT_CHARSET
  bool operator==(const TFontSpec&) const = default;
};

class TFormView {
public:
  virtual ~TFormView() = default;

  // Layout properties, set on the existing window and controls.
  virtual void SetBound(TControlId control, TBound bound, int value) = 0;
  virtual int Bound(TControlId control, TBound bound) const = 0;
  // The window's title, the label's text (repainted at once), the button's caption.
  virtual void SetCaption(TControlId control, const std::u16string& text) = 0;
  virtual std::u16string Caption(TControlId control) const = 0;
  virtual void SetBorderStyle(TBorderStyle style) = 0;
  // poScreenCenter and poDesktopCenter centre the window now and whenever it is shown.
  virtual void SetPosition(TPosition position) = 0;
  virtual void SetColor(TControlId control, TColor color) = 0;
  virtual void SetFont(TControlId control, const TFontSpec& font) = 0;
  virtual void SetTabOrder(TControlId control, int order) = 0;
  // The label only: its size follows its text.
  virtual void SetAutoSize(bool on) = 0;
  // The details log only.
  virtual void SetScrollBars(TScrollStyle style) = 0;
  virtual TScrollStyle ScrollBars() const = 0;
  virtual void SetWordWrap(bool on) = 0;

  // A control shown or hidden (the window itself: Show and Close). Visible tells what was
  // set, whether the window shows or not.
  virtual void SetVisible(TControlId control, bool visible) = 0;
  virtual bool Visible(TControlId control) const = 0;
  // The progress bar only: `position` of `maximum` (0 <= position <= maximum, 0 < maximum),
  // drawn at once, as the worker stays busy until its next report.
  virtual void SetProgress(int position, int maximum) = 0;
  virtual int ProgressPosition() const = 0;
  virtual int ProgressMaximum() const = 0;

  // Appends one line (or more, for a text with line breaks) at the end of the details
  // log and scrolls it into view, in constant time whatever the log holds. LogText holds
  // the line at once; lines arriving together may reach the screen together, a moment
  // later.
  virtual void AppendLogLine(const std::u16string& text) = 0;
  virtual std::u16string LogText() const = 0;  // lines joined by CR LF, one after each line
  // True when the last line of the details log is within its visible area.
  virtual bool LastLogLineVisible() const = 0;

  // The plain modal message box with one OK button, titled with the form's MessageBoxTitle.
  virtual void ShowMessageBox(const std::u16string& text) = 0;

  virtual void Show() = 0;
  virtual bool Showing() const = 0;
  // A request to close, answered by the form's FormCloseQuery like any other.
  virtual void Close() = 0;

  // Native handles: the window (HWND, Fl_Window*) and each control.
  virtual void* Handle(TControlId control) const = 0;
};

// The platform's view for `form`; it delivers the window's events to the form's handlers.
std::unique_ptr<TFormView> CreateFormView(TFormEvents& form);
