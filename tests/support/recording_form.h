// A window for layout tests: named controls that know a set of typed properties and
// record every value a layout sets on them.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lang/layout_target.h"

class TRecordingComponent : public TLayoutComponent {
public:
  // Each known property with the kind of value it takes.
  explicit TRecordingComponent(std::map<std::u16string, TLayoutValue::TKind> known) : known_(known.begin(), known.end()) {}

  bool SetProperty(std::u16string_view name, const TLayoutValue& value) override;

  // The current value of each property: preset by the test or set by a layout.
  std::map<std::u16string, TLayoutValue, std::less<>> Values;
  // Every property set, in order.
  std::vector<std::u16string> SetOrder;

private:
  std::map<std::u16string, TLayoutValue::TKind, std::less<>> known_;
};

class TRecordingForm : public TLayoutForm {
public:
  explicit TRecordingForm(std::vector<std::u16string> class_chain, std::map<std::u16string, TLayoutValue::TKind> known)
      : class_chain_(std::move(class_chain)), self_(std::move(known)) {}

  TRecordingComponent& AddControl(const std::u16string& name, std::map<std::u16string, TLayoutValue::TKind> known);
  TRecordingComponent& Control(const std::u16string& name) { return *controls_.at(name); }
  TRecordingComponent& Self() { return self_; }

  bool SetProperty(std::u16string_view name, const TLayoutValue& value) override { return self_.SetProperty(name, value); }
  std::vector<std::u16string> ClassChain() const override { return class_chain_; }
  TLayoutComponent* FindComponent(std::u16string_view name) override;

private:
  std::vector<std::u16string> class_chain_;
  TRecordingComponent self_;
  std::map<std::u16string, std::unique_ptr<TRecordingComponent>, std::less<>> controls_;
};

// The updater window's classes, controls and the properties its layouts set.
std::unique_ptr<TRecordingForm> MakeUpdaterWindowDouble();

// Shorthands for expected values.
inline TLayoutValue Str(std::u16string text) { return TLayoutValue::String(std::move(text)); }
inline TLayoutValue Int(long long value) { return TLayoutValue::Integer(value); }
inline TLayoutValue Ident(std::u16string name) { return TLayoutValue::Identifier(std::move(name)); }

// Shows a value as the layout text writes it when an expectation fails.
void PrintTo(const TLayoutValue& value, std::ostream* out);
