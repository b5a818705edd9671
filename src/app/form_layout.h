// The updater window's layout properties, set by name on the existing window and controls,
// and the built-in layout the window is created from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/form_view.h"

// A property value as a layout writes it.
struct TLayoutIdent {
  std::u16string Name;  // clBtnFace, bsToolWindow, poScreenCenter, ButtonDetailsClick ...
};
struct TLayoutSet {
  std::vector<std::u16string> Items;  // [fsBold, fsItalic]
};
struct TLayoutStrings {
  std::vector<std::u16string> Items;  // ('first line' 'second line')
};
using TLayoutValue = std::variant<int64_t, bool, std::u16string, TLayoutIdent, TLayoutSet, TLayoutStrings>;

class TFormLayoutTarget {
public:
  explicit TFormLayoutTarget(TFormView& view);

  // The window is "FormUpdater"; the controls are named as in the layout. Names match
  // without regard to letter case.
  bool HasComponent(std::u16string_view component) const;
  // Sets one property ("Caption", "ClientHeight", "Font.Name", ...). An unknown component
  // or property, or a value of the wrong kind, raises Exception and changes nothing.
  void SetProperty(std::u16string_view component, std::u16string_view property,
                   const TLayoutValue& value);

private:
  struct TFontState {
    TFontSpec Font;
    bool ParentFont = true;
  };
  TFormView& view_;
  TFontState fonts_[4];  // by TControlId
};

struct TLayoutProperty {
  std::u16string Component;
  std::u16string Property;
  TLayoutValue Value;
};

// The window as designed: the table the window is created from.
const std::vector<TLayoutProperty>& BuiltInFormLayout();

// Applies properties in order.
void ApplyLayout(TFormLayoutTarget& target, const std::vector<TLayoutProperty>& layout);
