#include "app/form_layout.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/exception.h"

namespace {

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z')
      x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z')
      y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y)
      return false;
  }
  return true;
}

constexpr std::array<std::pair<const char16_t*, TControlId>, 4> kComponents{{
    {u"FormUpdater", TControlId::FormUpdater},
    {u"LabelBottom", TControlId::LabelBottom},
    {u"ButtonDetails", TControlId::ButtonDetails},
    {u"MemoLog", TControlId::MemoLog},
}};

std::optional<TControlId> FindComponent(std::u16string_view name) {
  for (const auto& [component_name, id] : kComponents)
    if (SameName(name, component_name))
      return id;
  return std::nullopt;
}

template <typename Enum, size_t N>
std::optional<Enum> FindIdent(const std::array<const char16_t*, N>& names, std::u16string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (SameName(name, names[i]))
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
constexpr std::array<THandlerBinding, 4> kHandlers{{
    {TControlId::FormUpdater, u"OnCreate", u"FormCreate"},
    {TControlId::FormUpdater, u"OnActivate", u"FormActivate"},
    {TControlId::FormUpdater, u"OnCloseQuery", u"FormCloseQuery"},
    {TControlId::ButtonDetails, u"OnClick", u"ButtonDetailsClick"},
}};

// One failed property: the component stream reader's wording.
[[noreturn]] void Fail(std::u16string_view component, std::u16string_view property,
                       std::u16string_view why) {
  throw Exception(u"Error reading " + std::u16string(component) + u"." + std::u16string(property) +
                  u": " + std::u16string(why));
}

class TPropertyReader {
public:
  TPropertyReader(std::u16string_view component, std::u16string_view property, const TLayoutValue& value)
      : component_(component), property_(property), value_(value) {}

  [[noreturn]] void Invalid() const { Fail(component_, property_, u"Invalid property value"); }

  int Integer() const {
    const auto* number = std::get_if<int64_t>(&value_);
    if (!number || *number < INT32_MIN || *number > INT32_MAX)
      Invalid();
    return static_cast<int>(*number);
  }
  bool Boolean() const {
    const auto* flag = std::get_if<bool>(&value_);
    if (!flag)
      Invalid();
    return *flag;
  }
  const std::u16string& Text() const {
    const auto* text = std::get_if<std::u16string>(&value_);
    if (!text)
      Invalid();
    return *text;
  }
  const std::u16string& Ident() const {
    const auto* ident = std::get_if<TLayoutIdent>(&value_);
    if (!ident)
      Invalid();
    return ident->Name;
  }
  template <typename Enum, size_t N>
  Enum Choice(const std::array<const char16_t*, N>& names) const {
    auto found = FindIdent<Enum>(names, Ident());
    if (!found)
      Invalid();
    return *found;
  }
  TColor Color() const {
    if (const auto* number = std::get_if<int64_t>(&value_)) {
      if (*number < INT32_MIN || *number > UINT32_MAX)
        Invalid();
      return static_cast<TColor>(*number);
    }
    for (const auto& [name, color] : kColors)
      if (SameName(Ident(), name))
        return color;
    Invalid();
  }
  int Charset() const {
    if (std::holds_alternative<int64_t>(value_))
      return Integer();
    for (const auto& [name, charset] : kCharsets)
      if (SameName(Ident(), name))
        return charset;
    Invalid();
  }
  void FontStyle(TFontSpec& font) const {
    const auto* set = std::get_if<TLayoutSet>(&value_);
    if (!set)
      Invalid();
    TFontSpec styled = font;
    styled.Bold = styled.Italic = styled.Underline = styled.StrikeOut = false;
    for (const auto& item : set->Items) {
      if (SameName(item, u"fsBold"))
        styled.Bold = true;
      else if (SameName(item, u"fsItalic"))
        styled.Italic = true;
      else if (SameName(item, u"fsUnderline"))
        styled.Underline = true;
      else if (SameName(item, u"fsStrikeOut"))
        styled.StrikeOut = true;
      else
        Invalid();
    }
    font = styled;
  }
  std::u16string Lines() const {
    const auto* lines = std::get_if<TLayoutStrings>(&value_);
    if (!lines)
      Invalid();
    std::u16string text;
    for (const auto& line : lines->Items)
      text += line + u"\r\n";
    return text;
  }

private:
  std::u16string_view component_;
  std::u16string_view property_;
  const TLayoutValue& value_;
};

}  // namespace

TFormLayoutTarget::TFormLayoutTarget(TFormView& view) : view_(view) {
  for (auto& state : fonts_)
    view_.SetFont(static_cast<TControlId>(&state - fonts_), state.Font);
  fonts_[static_cast<int>(TControlId::FormUpdater)].ParentFont = false;
}

bool TFormLayoutTarget::HasComponent(std::u16string_view component) const {
  return FindComponent(component).has_value();
}

void TFormLayoutTarget::SetProperty(std::u16string_view component, std::u16string_view property,
                                    const TLayoutValue& value) {
  auto found = FindComponent(component);
  if (!found)
    Fail(component, property, u"Component " + std::u16string(component) + u" does not exist");
  const TControlId id = *found;
  const bool is_form = id == TControlId::FormUpdater;
  const TPropertyReader read(component, property, value);
  auto is = [&](const char16_t* name) { return SameName(property, name); };

  for (const auto& binding : kHandlers) {
    if (binding.Control == id && is(binding.Event)) {
      if (!SameName(read.Ident(), binding.Handler))
        read.Invalid();
      return;
    }
  }

  static constexpr std::array<std::pair<const char16_t*, TBound>, 4> kPlaceBounds{{
      {u"Left", TBound::Left}, {u"Top", TBound::Top}, {u"Width", TBound::Width}, {u"Height", TBound::Height}}};
  for (const auto& [name, bound] : kPlaceBounds) {
    if (is(name)) {
      view_.SetBound(id, bound, read.Integer());
      return;
    }
  }
  if (is(u"Color")) {
    view_.SetColor(id, read.Color());
    return;
  }
  if (property.size() > 5 && SameName(property.substr(0, 5), u"Font.")) {
    TFontState& state = fonts_[static_cast<int>(id)];
    TFontSpec font = state.Font;
    if (is(u"Font.Name"))
      font.Name = read.Text();
    else if (is(u"Font.Height"))
      font.Height = read.Integer();
    else if (is(u"Font.Size"))
      font.Height = -((read.Integer() * 96 + 36) / 72);  // points at 96 pixels per inch
    else if (is(u"Font.Color"))
      font.Color = read.Color();
    else if (is(u"Font.Style"))
      read.FontStyle(font);
    else if (is(u"Font.Charset"))
      font.Charset = read.Charset();
    else
      Fail(component, property, u"Property " + std::u16string(property) + u" does not exist");
    state.Font = font;
    state.ParentFont = is_form;
    view_.SetFont(id, font);
    if (is_form) {
      for (int child = 1; child < 4; ++child) {
        if (fonts_[child].ParentFont) {
          fonts_[child].Font = font;
          view_.SetFont(static_cast<TControlId>(child), font);
        }
      }
    }
    return;
  }
  if (!is_form && is(u"ParentFont")) {
    TFontState& state = fonts_[static_cast<int>(id)];
    state.ParentFont = read.Boolean();
    if (state.ParentFont) {
      state.Font = fonts_[0].Font;
      view_.SetFont(id, state.Font);
    }
    return;
  }

  if (is_form) {
    if (is(u"ClientWidth"))
      view_.SetBound(id, TBound::ClientWidth, read.Integer());
    else if (is(u"ClientHeight"))
      view_.SetBound(id, TBound::ClientHeight, read.Integer());
    else if (is(u"Caption"))
      view_.SetCaption(id, read.Text());
    else if (is(u"BorderStyle"))
      view_.SetBorderStyle(read.Choice<TBorderStyle>(kBorderStyles));
    else if (is(u"Position"))
      view_.SetPosition(read.Choice<TPosition>(kPositions));
    // Without an owner window, no scaling and a creation order of our own, these
    // properties change nothing here.
    else if (is(u"PopupMode"))
      read.Choice<int>(kPopupModes);
    else if (is(u"OldCreateOrder"))
      read.Boolean();
    else if (is(u"PixelsPerInch") || is(u"TextHeight"))
      read.Integer();
    else
      Fail(component, property, u"Property " + std::u16string(property) + u" does not exist");
    return;
  }

  const bool is_label = id == TControlId::LabelBottom;
  const bool is_memo = id == TControlId::MemoLog;
  if (!is_memo && is(u"Caption"))
    view_.SetCaption(id, read.Text());
  else if (is_label && is(u"AutoSize"))
    view_.SetAutoSize(read.Boolean());
  else if (!is_label && is(u"TabOrder"))
    view_.SetTabOrder(id, read.Integer());
  else if (is_memo && is(u"ScrollBars"))
    view_.SetScrollBars(read.Choice<TScrollStyle>(kScrollStyles));
  else if (is_memo && is(u"WordWrap"))
    view_.SetWordWrap(read.Boolean());
  else if (is_memo && is(u"Lines.Strings"))
    view_.SetLines(read.Lines());
  else
    Fail(component, property, u"Property " + std::u16string(property) + u" does not exist");
}

const std::vector<TLayoutProperty>& BuiltInFormLayout() {
  using I = TLayoutIdent;
  static const std::vector<TLayoutProperty> layout{
      {u"FormUpdater", u"Left", int64_t{379}},
      {u"FormUpdater", u"Top", int64_t{348}},
      {u"FormUpdater", u"BorderStyle", I{u"bsToolWindow"}},
      {u"FormUpdater", u"Caption", std::u16string(u"Mise à jour....")},
      {u"FormUpdater", u"ClientHeight", int64_t{60}},
      {u"FormUpdater", u"ClientWidth", int64_t{352}},
      {u"FormUpdater", u"Color", I{u"clBtnFace"}},
      {u"FormUpdater", u"Font.Charset", I{u"DEFAULT_CHARSET"}},
      {u"FormUpdater", u"Font.Color", I{u"clWindowText"}},
      {u"FormUpdater", u"Font.Height", int64_t{-11}},
      {u"FormUpdater", u"Font.Name", std::u16string(u"MS Sans Serif")},
      {u"FormUpdater", u"Font.Style", TLayoutSet{}},
      {u"FormUpdater", u"OldCreateOrder", false},
      {u"FormUpdater", u"PopupMode", I{u"pmExplicit"}},
      {u"FormUpdater", u"Position", I{u"poScreenCenter"}},
      {u"FormUpdater", u"OnActivate", I{u"FormActivate"}},
      {u"FormUpdater", u"OnCloseQuery", I{u"FormCloseQuery"}},
      {u"FormUpdater", u"OnCreate", I{u"FormCreate"}},
      {u"FormUpdater", u"PixelsPerInch", int64_t{96}},
      {u"FormUpdater", u"TextHeight", int64_t{13}},
      {u"LabelBottom", u"Left", int64_t{9}},
      {u"LabelBottom", u"Top", int64_t{10}},
      {u"LabelBottom", u"Width", int64_t{4}},
      {u"LabelBottom", u"Height", int64_t{13}},
      {u"LabelBottom", u"Caption", std::u16string(u"''")},
      {u"ButtonDetails", u"Left", int64_t{4}},
      {u"ButtonDetails", u"Top", int64_t{32}},
      {u"ButtonDetails", u"Width", int64_t{73}},
      {u"ButtonDetails", u"Height", int64_t{25}},
      {u"ButtonDetails", u"Caption", std::u16string(u">> Détails")},
      {u"ButtonDetails", u"TabOrder", int64_t{0}},
      {u"ButtonDetails", u"OnClick", I{u"ButtonDetailsClick"}},
      {u"MemoLog", u"Left", int64_t{4}},
      {u"MemoLog", u"Top", int64_t{60}},
      {u"MemoLog", u"Width", int64_t{345}},
      {u"MemoLog", u"Height", int64_t{149}},
      {u"MemoLog", u"ScrollBars", I{u"ssBoth"}},
      {u"MemoLog", u"TabOrder", int64_t{1}},
  };
  return layout;
}

void ApplyLayout(TFormLayoutTarget& target, const std::vector<TLayoutProperty>& layout) {
  for (const auto& property : layout)
    target.SetProperty(property.Component, property.Property, property.Value);
}
