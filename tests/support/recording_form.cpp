/*
 * Implements the recording window. A component accepts only the property names it was built with
 * and records each accepted value in Values and SetOrder. The form forwards its own properties to
 * an embedded component and finds controls by name among those added. MakeUpdaterWindowDouble
 * assembles the updater window's class chain, properties and three controls.
 */
#include "support/recording_form.h"

#include "base/text.h"

using TKind = TLayoutValue::TKind;

bool TRecordingComponent::SetProperty(std::u16string_view name, const TLayoutValue& value) {
  // An unknown name returns false and records nothing.
  auto known = known_.find(name);
  if (known == known_.end())
    return false;
  // A real control reads the value through the accessor of the kind it expects.
  switch (known->second) {
    case TKind::Integer: value.AsInteger(); break;
    case TKind::Identifier: value.AsIdentifier(); break;
    case TKind::String: value.AsString(); break;
    case TKind::Boolean: value.AsBoolean(); break;
    case TKind::Set: value.AsSet(); break;
  }
  // The new value replaces any earlier or preset one, while SetOrder keeps every set, repeats
  // included.
  Values.insert_or_assign(std::u16string(name), value);
  SetOrder.emplace_back(name);
  return true;
}

TRecordingComponent& TRecordingForm::AddControl(const std::u16string& name, std::map<std::u16string, TKind> known) {
  // Adding a name that already exists replaces and destroys the old component, so references
  // returned for it earlier no longer refer to a live object.
  auto& control = controls_[name];
  control = std::make_unique<TRecordingComponent>(std::move(known));
  return *control;
}

TLayoutComponent* TRecordingForm::FindComponent(std::u16string_view name) {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second.get();
}

// Each control starts from the four bounds properties: the label adds Caption, the button adds
// TabOrder and OnClick on top of the label's set, and the memo adds ScrollBars and TabOrder.
std::unique_ptr<TRecordingForm> MakeUpdaterWindowDouble() {
  std::map<std::u16string, TKind> bounds{
      {u"Left", TKind::Integer}, {u"Top", TKind::Integer}, {u"Width", TKind::Integer}, {u"Height", TKind::Integer}};
  auto form = std::make_unique<TRecordingForm>(
      std::vector<std::u16string>{u"TFormUpdater", u"TForm", u"TCustomForm", u"TComponent"},
      std::map<std::u16string, TKind>{
          {u"Left", TKind::Integer}, {u"Top", TKind::Integer}, {u"ClientWidth", TKind::Integer},
          {u"ClientHeight", TKind::Integer}, {u"BorderStyle", TKind::Identifier}, {u"Caption", TKind::String},
          {u"Color", TKind::Identifier}, {u"Font.Charset", TKind::Identifier}, {u"Font.Color", TKind::Identifier},
          {u"Font.Height", TKind::Integer}, {u"Font.Name", TKind::String}, {u"Font.Style", TKind::Set},
          {u"OldCreateOrder", TKind::Boolean}, {u"PopupMode", TKind::Identifier}, {u"Position", TKind::Identifier},
          {u"OnActivate", TKind::Identifier}, {u"OnCloseQuery", TKind::Identifier}, {u"OnCreate", TKind::Identifier},
          {u"PixelsPerInch", TKind::Integer}, {u"TextHeight", TKind::Integer}});
  auto label = bounds;
  label[u"Caption"] = TKind::String;
  form->AddControl(u"LabelBottom", label);
  auto button = label;
  button[u"TabOrder"] = TKind::Integer;
  button[u"OnClick"] = TKind::Identifier;
  form->AddControl(u"ButtonDetails", button);
  auto memo = bounds;
  memo[u"ScrollBars"] = TKind::Identifier;
  memo[u"TabOrder"] = TKind::Integer;
  form->AddControl(u"MemoLog", memo);
  return form;
}

// Lets gtest print a value in failure messages as UTF-8 layout text.
void PrintTo(const TLayoutValue& value, std::ostream* out) { *out << ToUtf8(value.ToText()); }
