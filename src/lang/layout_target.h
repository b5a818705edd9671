// What a window offers the layout reader: itself and its named controls, whose properties
// are set by name. Layouts set properties on what exists; they never create a control.
//
// A window implements TLayoutForm (and one TLayoutComponent per control) and applies its
// built-in layout once its controls exist:
//     ReadComponentResource(u"TFORMUPDATER", nullptr, *this);   // lang/component_resource.h
// A language module's layout is applied again later by ReloadForms to every open window.
//
// Property names are those of the layout text, dotted for sub-properties: Left, Top,
// Width, Height, ClientWidth, ClientHeight, Caption, Color, BorderStyle, Position,
// Font.Name, Font.Height, Font.Color, Font.Style, Font.Charset, ScrollBars, TabOrder,
// PopupMode, OldCreateOrder, PixelsPerInch, TextHeight, and the handler bindings OnCreate,
// OnActivate, OnCloseQuery, OnClick (whose values name the handler).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lang/layout_value.h"

class TLayoutComponent {
public:
  virtual ~TLayoutComponent() = default;
  // Sets one property. Returns false when the component has no property of that name;
  // throws an Exception (TLayoutValue's accessors throw EReadError) when the value does
  // not suit it. The reader turns both into an EReadError that names the line.
  virtual bool SetProperty(std::u16string_view name, const TLayoutValue& value) = 0;
};

// A window. Construction registers it as an open window (in creation order) and
// destruction removes it; both on the UI thread.
class TLayoutForm : public TLayoutComponent {
public:
  TLayoutForm();
  ~TLayoutForm() override;
  TLayoutForm(const TLayoutForm&) = delete;
  TLayoutForm& operator=(const TLayoutForm&) = delete;

  // The window's class and its ancestors, its own first: {u"TFormUpdater", u"TForm"}.
  // Layouts are looked up by these names.
  virtual std::vector<std::u16string> ClassChain() const = 0;
  // The control of that name that the window owns, at any depth, or nullptr.
  virtual TLayoutComponent* FindComponent(std::u16string_view name) = 0;
  // Called once a layout has been applied whole: for what follows from several
  // properties together.
  virtual void Loaded() {}
};

// The open windows, oldest first (UI thread).
const std::vector<TLayoutForm*>& OpenForms();
