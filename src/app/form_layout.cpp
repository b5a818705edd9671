/*
 * Applies layout properties, given by name, to the updater window and its four controls through a
 * TFormView. Names are compared without regard to ASCII letter case throughout. Each TComponent
 * forwards to TFormLayout::SetProperty with its control id, and SetProperty tries the checks in a
 * fixed order: event handlers, bounds, colour, font, ParentFont, then window-only or control-only
 * properties. The value readers (Integer, Choice, Color, Charset, ReadFontStyle) throw EReadError
 * for values outside their tables or ranges. A per-control font state records whether the control
 * follows the window's font, so a window font change reaches every control that still follows it.
 * PlaceProgressFiles runs after a layout is loaded and fits the progress bar unless the layout
 * placed it.
 */
#include "app/form_layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/ascii_case.h"
#include "lang/layout_value.h"

namespace {

// The array is sized by kControlCount, so it has one slot per control. The order of the entries
// does not matter, because each entry carries its own id.
constexpr std::array<std::pair<const char16_t*, TControlId>, kControlCount> kComponents{{
    {u"FormUpdater", TControlId::FormUpdater},
    {u"LabelBottom", TControlId::LabelBottom},
    {u"ButtonDetails", TControlId::ButtonDetails},
    {u"MemoLog", TControlId::MemoLog},
    {u"ProgressFiles", TControlId::ProgressFiles},
}};

std::optional<TControlId> FindComponent(std::u16string_view name) {
  for (const auto& [component_name, id] : kComponents)
    if (SameTextIgnoringAsciiCase(name, component_name))
      return id;
  return std::nullopt;
}

// The index in `names` becomes the enum value, so each table must list its names in the enum's
// declaration order. For example, "bsDialog" sits at index 3 and gives TBorderStyle::bsDialog.
template <typename Enum, size_t N>
std::optional<Enum> FindIdent(const std::array<const char16_t*, N>& names, std::u16string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (SameTextIgnoringAsciiCase(name, names[i]))
      return static_cast<Enum>(i);
  return std::nullopt;
}

constexpr std::array<const char16_t*, 6> kBorderStyles{u"bsNone",   u"bsSingle",     u"bsSizeable",
                                                       u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"};
constexpr std::array<const char16_t*, 8> kPositions{
    u"poDesigned",     u"poDefault",       u"poDefaultPosOnly", u"poDefaultSizeOnly",
    u"poScreenCenter", u"poDesktopCenter", u"poMainFormCenter", u"poOwnerFormCenter"};
constexpr std::array<const char16_t*, 4> kScrollStyles{u"ssNone", u"ssHorizontal", u"ssVertical",
                                                       u"ssBoth"};
constexpr std::array<const char16_t*, 3> kPopupModes{u"pmNone", u"pmAuto", u"pmExplicit"};

// Plain colours are 0x00BBGGRR, so clRed keeps its red in the low byte. System colours are
// 0xFF0000nn.
constexpr std::array<std::pair<const char16_t*, TColor>, 42> kColors{{
    {u"clBlack", 0x000000},       {u"clMaroon", 0x000080},     {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},       {u"clNavy", 0x800000},       {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},        {u"clGray", 0x808080},       {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},         {u"clLime", 0x00FF00},       {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},        {u"clFuchsia", 0xFF00FF},    {u"clAqua", 0xFFFF00},
    {u"clWhite", 0xFFFFFF},       {u"clScrollBar", 0xFF000000}, {u"clBackground", 0xFF000001},
    {u"clActiveCaption", 0xFF000002}, {u"clInactiveCaption", 0xFF000003},
    {u"clMenu", 0xFF000004},      {u"clWindow", 0xFF000005},   {u"clWindowFrame", 0xFF000006},
    {u"clMenuText", 0xFF000007},  {u"clWindowText", 0xFF000008}, {u"clCaptionText", 0xFF000009},
    {u"clActiveBorder", 0xFF00000A}, {u"clInactiveBorder", 0xFF00000B},
    {u"clAppWorkSpace", 0xFF00000C}, {u"clHighlight", 0xFF00000D},
    {u"clHighlightText", 0xFF00000E}, {u"clBtnFace", 0xFF00000F}, {u"clBtnShadow", 0xFF000010},
    {u"clGrayText", 0xFF000011},  {u"clBtnText", 0xFF000012},
    {u"clInactiveCaptionText", 0xFF000013}, {u"clBtnHighlight", 0xFF000014},
    {u"cl3DDkShadow", 0xFF000015}, {u"cl3DLight", 0xFF000016}, {u"clInfoText", 0xFF000017},
    {u"clInfoBk", 0xFF000018},    {u"clDefault", 0x20000000},
}};

// A charset may be given by one of these names or as an integer (see Charset).
constexpr std::array<std::pair<const char16_t*, int>, 19> kCharsets{{
    {u"ANSI_CHARSET", 0},       {u"DEFAULT_CHARSET", 1},   {u"SYMBOL_CHARSET", 2},
    {u"MAC_CHARSET", 77},       {u"SHIFTJIS_CHARSET", 128}, {u"HANGEUL_CHARSET", 129},
    {u"JOHAB_CHARSET", 130},    {u"GB2312_CHARSET", 134},  {u"CHINESEBIG5_CHARSET", 136},
    {u"GREEK_CHARSET", 161},    {u"TURKISH_CHARSET", 162}, {u"VIETNAMESE_CHARSET", 163},
    {u"HEBREW_CHARSET", 177},   {u"ARABIC_CHARSET", 178},  {u"BALTIC_CHARSET", 186},
    {u"RUSSIAN_CHARSET", 204},  {u"THAI_CHARSET", 222},    {u"EASTEUROPE_CHARSET", 238},
    {u"OEM_CHARSET", 255},
}};

// The handler each event of the layout may name.
struct THandlerBinding {
  TControlId Control;
  const char16_t* Event;
  const char16_t* Handler;
};
// A layout may only name the handler listed here for each event. SetProperty checks the name and
// binds nothing.
constexpr std::array<THandlerBinding, 4> kHandlers{{
    {TControlId::FormUpdater, u"OnCreate", u"FormCreate"},
    {TControlId::FormUpdater, u"OnActivate", u"FormActivate"},
    {TControlId::FormUpdater, u"OnCloseQuery", u"FormCloseQuery"},
    {TControlId::ButtonDetails, u"OnClick", u"ButtonDetailsClick"},
}};

// Being noreturn lets Color and Charset end without a return after the lookup fails.
[[noreturn]] void Invalid(const TLayoutValue& value) {
  throw EReadError(u"invalid property value " + value.ToText());
}

// Values outside the 32-bit int range are rejected; for example, 3000000000 throws.
int Integer(const TLayoutValue& value) {
  long long number = value.AsInteger();
  if (number < INT32_MIN || number > INT32_MAX)
    Invalid(value);
  return static_cast<int>(number);
}

template <typename Enum, size_t N>
Enum Choice(const std::array<const char16_t*, N>& names, const TLayoutValue& value) {
  auto found = FindIdent<Enum>(names, value.AsIdentifier());
  if (!found)
    Invalid(value);
  return *found;
}

// Integers from INT32_MIN up to UINT32_MAX are accepted, and negative ones wrap in the conversion
// to uint32. For example, -16777211 becomes 0xFF000005, which is clWindow. Any other value is
// looked up as an identifier.
TColor Color(const TLayoutValue& value) {
  if (value.Kind() == TLayoutValue::TKind::Integer) {
    long long number = value.AsInteger();
    if (number < INT32_MIN || number > UINT32_MAX)
      Invalid(value);
    return static_cast<TColor>(number);
  }
  for (const auto& [name, color] : kColors)
    if (SameTextIgnoringAsciiCase(value.AsIdentifier(), name))
      return color;
  Invalid(value);
}

int Charset(const TLayoutValue& value) {
  if (value.Kind() == TLayoutValue::TKind::Integer)
    return Integer(value);
  for (const auto& [name, charset] : kCharsets)
    if (SameTextIgnoringAsciiCase(value.AsIdentifier(), name))
      return charset;
  Invalid(value);
}

// The flags are cleared on a copy first, so the set replaces the whole style. For example,
// [fsBold] on an italic font leaves it bold only. An unknown item throws before `font` is
// assigned, so the font stays unchanged.
void ReadFontStyle(const TLayoutValue& value, TFontSpec& font) {
  TFontSpec styled = font;
  styled.Bold = styled.Italic = styled.Underline = styled.StrikeOut = false;
  for (const auto& item : value.AsSet()) {
    if (SameTextIgnoringAsciiCase(item, u"fsBold"))
      styled.Bold = true;
    else if (SameTextIgnoringAsciiCase(item, u"fsItalic"))
      styled.Italic = true;
    else if (SameTextIgnoringAsciiCase(item, u"fsUnderline"))
      styled.Underline = true;
    else if (SameTextIgnoringAsciiCase(item, u"fsStrikeOut"))
      styled.StrikeOut = true;
    else
      Invalid(value);
  }
  font = styled;
}

}  // namespace

// Each component is linked back to this layout with its id, and the default font is pushed to the
// view. Controls start out following the window's font, while the window itself is marked as not
// following.
TFormLayout::TFormLayout(TFormView& view) : view_(view) {
  for (int control = 0; control < kControlCount; ++control) {
    components_[control].Owner = this;
    components_[control].Control = static_cast<TControlId>(control);
    view_.SetFont(static_cast<TControlId>(control), fonts_[control].Font);
  }
  fonts_[static_cast<int>(TControlId::FormUpdater)].ParentFont = false;
}

// The window itself is reached as the form, not as a named child, so its name yields nullptr here.
TLayoutComponent* TFormLayout::FindControl(std::u16string_view name) {
  auto found = FindComponent(name);
  if (!found || *found == TControlId::FormUpdater)
    return nullptr;
  return &Component(*found);
}

// The margin is the button's left offset. For example, with the button at left 4 and width 73 and
// a client width of 320, the bar gets left 4+73+4=81 and width 320-4-81=235. It also takes the
// button's top and height, and its width is kept at least 1.
void TFormLayout::PlaceProgressFiles() {
  if (progress_placed_)
    return;
  auto button = [this](TBound bound) { return view_.Bound(TControlId::ButtonDetails, bound); };
  const int margin = button(TBound::Left);
  const int left = button(TBound::Left) + button(TBound::Width) + margin;
  const int width = view_.Bound(TControlId::FormUpdater, TBound::ClientWidth) - margin - left;
  view_.SetBound(TControlId::ProgressFiles, TBound::Left, left);
  view_.SetBound(TControlId::ProgressFiles, TBound::Top, button(TBound::Top));
  view_.SetBound(TControlId::ProgressFiles, TBound::Width, std::max(width, 1));
  view_.SetBound(TControlId::ProgressFiles, TBound::Height, button(TBound::Height));
}

// The new font is built on a copy, so a value that throws leaves both the view and the stored
// state unchanged. A "Font." name not handled here returns false.
bool TFormLayout::SetFontProperty(TControlId control, std::u16string_view name, const TLayoutValue& value) {
  auto is = [&](const char16_t* property) { return SameTextIgnoringAsciiCase(name, property); };
  TFontState& state = fonts_[static_cast<int>(control)];
  TFontSpec font = state.Font;
  if (is(u"Font.Name"))
    font.Name = value.AsString();
  else if (is(u"Font.Height"))
    font.Height = Integer(value);
  else if (is(u"Font.Color"))
    font.Color = Color(value);
  else if (is(u"Font.Style"))
    ReadFontStyle(value, font);
  else if (is(u"Font.Charset"))
    font.Charset = Charset(value);
  else
    return false;
  view_.SetFont(control, font);
  state.Font = font;
  // A control follows the window's font until it is given one of its own.
  const bool is_form = control == TControlId::FormUpdater;
  state.ParentFont = is_form;
  if (is_form) {
    // Index 0 is the window. Only controls still following its font receive a copy.
    for (int child = 1; child < kControlCount; ++child) {
      if (fonts_[child].ParentFont) {
        fonts_[child].Font = font;
        view_.SetFont(static_cast<TControlId>(child), font);
      }
    }
  }
  return true;
}

// The checks run in a fixed order. A handler event or a bound name matches before any window-only
// or control-only branch is reached.
bool TFormLayout::SetProperty(TControlId control, std::u16string_view name, const TLayoutValue& value) {
  auto is = [&](const char16_t* property) { return SameTextIgnoringAsciiCase(name, property); };
  const bool is_form = control == TControlId::FormUpdater;

  for (const auto& binding : kHandlers) {
    if (binding.Control == control && is(binding.Event)) {
      // The value must be the identifier of the listed handler; anything else throws.
      if (!SameTextIgnoringAsciiCase(value.AsIdentifier(), binding.Handler))
        Invalid(value);
      return true;
    }
  }
  static constexpr std::array<std::pair<const char16_t*, TBound>, 4> kPlaceBounds{
      {{u"Left", TBound::Left}, {u"Top", TBound::Top}, {u"Width", TBound::Width}, {u"Height", TBound::Height}}};
  for (const auto& [property, bound] : kPlaceBounds) {
    if (is(property)) {
      view_.SetBound(control, bound, Integer(value));
      // Once a layout sets any bound of the bar, PlaceProgressFiles leaves the bar where it is.
      progress_placed_ = progress_placed_ || control == TControlId::ProgressFiles;
      return true;
    }
  }
  if (is(u"Color")) {
    view_.SetColor(control, Color(value));
    return true;
  }
  // The length test makes a bare "Font." fall through rather than reach SetFontProperty.
  if (name.size() > 5 && SameTextIgnoringAsciiCase(name.substr(0, 5), u"Font."))
    return SetFontProperty(control, name, value);
  if (!is_form && is(u"ParentFont")) {
    TFontState& state = fonts_[static_cast<int>(control)];
    state.ParentFont = value.AsBoolean();
    if (state.ParentFont) {
      // fonts_[0] is the window's state, since FormUpdater is 0. Turning ParentFont off keeps the
      // control's current font.
      state.Font = fonts_[0].Font;
      view_.SetFont(control, state.Font);
    }
    return true;
  }

  if (is_form) {
    if (is(u"ClientWidth"))
      view_.SetBound(control, TBound::ClientWidth, Integer(value));
    else if (is(u"ClientHeight"))
      view_.SetBound(control, TBound::ClientHeight, Integer(value));
    else if (is(u"Caption"))
      view_.SetCaption(control, value.AsString());
    else if (is(u"BorderStyle"))
      view_.SetBorderStyle(Choice<TBorderStyle>(kBorderStyles, value));
    else if (is(u"Position"))
      view_.SetPosition(Choice<TPosition>(kPositions, value));
    // Without an owner window, scaling or another creation order, these change nothing.
    else if (is(u"PopupMode"))
      Choice<int>(kPopupModes, value);
    else if (is(u"OldCreateOrder"))
      value.AsBoolean();
    else if (is(u"PixelsPerInch") || is(u"TextHeight"))
      Integer(value);
    else
      return false;
    return true;
  }

  // Caption applies to the label and button, AutoSize to the label, TabOrder to the button, memo
  // and bar, and ScrollBars and WordWrap to the memo. Any other pairing returns false.
  const bool is_label = control == TControlId::LabelBottom;
  const bool is_memo = control == TControlId::MemoLog;
  const bool is_progress = control == TControlId::ProgressFiles;
  if (!is_memo && !is_progress && is(u"Caption"))
    view_.SetCaption(control, value.AsString());
  else if (is_label && is(u"AutoSize"))
    view_.SetAutoSize(value.AsBoolean());
  else if (!is_label && is(u"TabOrder"))
    view_.SetTabOrder(control, Integer(value));
  else if (is_memo && is(u"ScrollBars"))
    view_.SetScrollBars(Choice<TScrollStyle>(kScrollStyles, value));
  else if (is_memo && is(u"WordWrap"))
    view_.SetWordWrap(value.AsBoolean());
  else
    return false;
  return true;
}
