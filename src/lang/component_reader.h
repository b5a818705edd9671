// Reader of the window layout text: sets each object's stored properties on the window
// and on its controls.
#pragma once

#include <memory>
#include <string_view>

#include "lang/layout_target.h"

// What the prefix of an object says about it.
enum TFilerFlag : unsigned {
  ffInherited = 1,  // the component exists already: look it up by name
};
using TFilerFlags = unsigned;

// The layout text (UTF-8, with or without a byte order mark):
//
//   object FormUpdater: TFormUpdater
//     Caption = 'Mise '#224' jour....'
//     Font.Style = []
//     object ButtonDetails: TButton
//       TabOrder = 0
//       OnClick = ButtonDetailsClick
//     end
//   end
//
// Objects open with `object`, `inherited` or `inline` and close with `end`; properties
// come before nested objects. Values: integers (-11, $FF), identifiers, booleans,
// strings ('...' with '' for a quote, #NNN for a character, pieces side by side or
// joined with +) and sets ([a, b]).
class TReader {
public:
  explicit TReader(std::string_view text);
  virtual ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // Reads the root object into `root`, and each nested object into the window's control
  // of that name. Properties are set as they are read, so those before a failure stay
  // set. Throws EReadError naming the line.
  void ReadRootComponent(TLayoutForm& root);

protected:
  // Takes the prefix of the object about to be read: the flags of its keyword. A
  // component without ffInherited ("object", "inline") would have to be created, which a
  // layout never does here.
  virtual void ReadPrefix(TFilerFlags& flags);

private:
  struct TParser;
  void ReadComponent(TLayoutForm& root, bool is_root, int depth);
  void ReadProperty(TLayoutComponent& component, std::u16string_view component_name);
  std::unique_ptr<TParser> parser_;
};

// Reads every component as one that already exists, whatever its keyword says: a layout
// read through it changes the window in place.
class TAsInheritedReader : public TReader {
public:
  using TReader::TReader;

protected:
  void ReadPrefix(TFilerFlags& flags) override;
};
