// The updater window's layout properties, set by name on the existing window and its
// controls through the view.
#pragma once

#include <array>
#include <string_view>

#include "app/form_view.h"
#include "lang/layout_target.h"

class TFormLayout {
public:
  explicit TFormLayout(TFormView& view);
  TFormLayout(const TFormLayout&) = delete;
  TFormLayout& operator=(const TFormLayout&) = delete;

  // The window ("FormUpdater") or one of its controls.
  TLayoutComponent& Component(TControlId control) { return components_[static_cast<int>(control)]; }
  // A control by its name, without regard to letter case; nullptr for any other name.
  TLayoutComponent* FindControl(std::u16string_view name);
  // Once a layout has been applied: the progress bar, unless a layout placed it, takes
  // the rest of the details button's row, with the button's margin on either side.
  void PlaceProgressFiles();

private:
  class TComponent final : public TLayoutComponent {
  public:
    bool SetProperty(std::u16string_view name, const TLayoutValue& value) override {
      return Owner->SetProperty(Control, name, value);
    }
    TFormLayout* Owner = nullptr;
    TControlId Control = TControlId::FormUpdater;
  };
  struct TFontState {
    TFontSpec Font;
    bool ParentFont = true;
  };

  // False for a property the component does not have; EReadError for a value that
  // does not suit it. Nothing changes then.
  bool SetProperty(TControlId control, std::u16string_view name, const TLayoutValue& value);
  bool SetFontProperty(TControlId control, std::u16string_view name, const TLayoutValue& value);

  TFormView& view_;
  std::array<TComponent, kControlCount> components_;  // by TControlId
  std::array<TFontState, kControlCount> fonts_;
  bool progress_placed_ = false;  // by a layout that names the bar
};
