/*
 * Checks and prints the values a layout property can take. Each As accessor first calls Expect.
 * Expect compares the stored kind and throws EReadError naming both the wanted kind and the value
 * as ToText writes it, so the std::get that follows only runs on the alternative that matches the
 * kind. ToText and QuotedString render values in the layout text's own notation.
 */
#include "lang/layout_value.h"

#include "base/text.h"

namespace {

// The kind as a phrase with its article, for the failure text; the return after the switch covers
// a value outside the enumerators.
const char16_t* KindName(TLayoutValue::TKind kind) {
  switch (kind) {
    case TLayoutValue::TKind::Integer: return u"an integer";
    case TLayoutValue::TKind::Identifier: return u"an identifier";
    case TLayoutValue::TKind::String: return u"a string";
    case TLayoutValue::TKind::Boolean: return u"a boolean";
    case TLayoutValue::TKind::Set: return u"a set";
  }
  return u"a value";
}

// Printable ASCII in quotes, everything else as #NNN: the form the layout text reads back.
std::u16string QuotedString(const std::u16string& text) {
  // A quote opens at each printable character that follows the start or a non-printable one, and
  // closes before a non-printable one; an apostrophe inside is doubled. Example: "It's" followed
  // by character 10 gives 'It''s'#10.
  std::u16string out;
  bool quoted = false;
  for (char16_t c : text) {
    bool plain = c >= 0x20 && c <= 0x7E;
    if (plain != quoted) {
      out += u'\'';
      quoted = plain;
    }
    if (c == u'\'')
      out += u"''";
    else if (plain)
      out += c;
    else
      out += u'#', out += IntToText(c);
  }
  if (quoted)
    out += u'\'';
  // Empty text produces no characters at all, so the pair of quotes is what writes the empty
  // string.
  return out.empty() ? u"''" : out;
}

}  // namespace

void TLayoutValue::Expect(TKind kind) const {
  // Example: an identifier given where an integer is wanted reads "expected an integer, found
  // bsToolWindow".
  if (kind_ != kind)
    throw EReadError(std::u16string(u"expected ") + KindName(kind) + u", found " + ToText());
}

long long TLayoutValue::AsInteger() const {
  Expect(TKind::Integer);
  return std::get<long long>(value_);
}

const std::u16string& TLayoutValue::AsIdentifier() const {
  Expect(TKind::Identifier);
  return std::get<std::u16string>(value_);
}

const std::u16string& TLayoutValue::AsString() const {
  Expect(TKind::String);
  return std::get<std::u16string>(value_);
}

bool TLayoutValue::AsBoolean() const {
  Expect(TKind::Boolean);
  return std::get<bool>(value_);
}

const std::vector<std::u16string>& TLayoutValue::AsSet() const {
  Expect(TKind::Set);
  return std::get<std::vector<std::u16string>>(value_);
}

std::u16string TLayoutValue::ToText() const {
  switch (kind_) {
    case TKind::Integer: return IntToText(std::get<long long>(value_));
    case TKind::Identifier: return std::get<std::u16string>(value_);
    case TKind::String: return QuotedString(std::get<std::u16string>(value_));
    case TKind::Boolean: return std::get<bool>(value_) ? u"True" : u"False";
    // Members are joined with ", " inside brackets: {fsBold, fsItalic} gives [fsBold, fsItalic],
    // and an empty set gives [].
    case TKind::Set: {
      std::u16string out;
      for (const std::u16string& member : std::get<std::vector<std::u16string>>(value_))
        out += (out.empty() ? u"" : u", ") + member;
      return u"[" + out + u"]";
    }
  }
  return {};
}
