// A property value of a window layout, and the failure of reading or applying a layout.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "base/exception.h"

// A layout that cannot be read or applied: damaged text, a control the window does not
// have, a property it does not know, a value that does not suit the property.
class EReadError : public Exception {
public:
  using Exception::Exception;
};

// One value as the layout text writes it: an integer (-11, $FF), an identifier
// (bsToolWindow, ButtonDetailsClick), a quoted string ('>> D'#233'tails'), a boolean
// (True, False) or a set ([fsBold, fsItalic]).
class TLayoutValue {
public:
  enum class TKind { Integer, Identifier, String, Boolean, Set };

  static TLayoutValue Integer(long long value) { return TLayoutValue(TKind::Integer, value); }
  static TLayoutValue Identifier(std::u16string name) { return TLayoutValue(TKind::Identifier, std::move(name)); }
  static TLayoutValue String(std::u16string text) { return TLayoutValue(TKind::String, std::move(text)); }
  static TLayoutValue Boolean(bool value) { return TLayoutValue(TKind::Boolean, value); }
  static TLayoutValue Set(std::vector<std::u16string> members) { return TLayoutValue(TKind::Set, std::move(members)); }

  TKind Kind() const { return kind_; }
  // Each accessor throws EReadError when the value is of another kind, so a property
  // setter can take what it expects and leave the wording of the failure to us.
  long long AsInteger() const;
  const std::u16string& AsIdentifier() const;
  const std::u16string& AsString() const;
  bool AsBoolean() const;
  const std::vector<std::u16string>& AsSet() const;

  // The value as the layout text would write it, for messages and test records.
  std::u16string ToText() const;

  bool operator==(const TLayoutValue&) const = default;

private:
  using TStore = std::variant<long long, bool, std::u16string, std::vector<std::u16string>>;
  TLayoutValue(TKind kind, TStore value) : kind_(kind), value_(std::move(value)) {}
  void Expect(TKind kind) const;

  TKind kind_;
  TStore value_;
};
