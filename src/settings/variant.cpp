/*
 * Implements TVariant: building each kind, the conversions between kinds, and comparison by value.
 * ConvertTo first checks the target code. It then reduces the source to a text or, through
 * NumericValue, to a long double, and builds the target with OfInteger, OfFloat, OfAnsi or OfText.
 * An impossible conversion or a value out of range throws EVariantError. Currency is kept
 * throughout as an integer count of ten-thousandths.
 */
#include "settings/variant.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/ascii_case.h"
#include "base/text.h"
#include "platform/text.h"
#include "settings/number_text.h"

namespace {

bool IsIntegerKind(int32_t code) {
  // Codes 16 to 21 run from ShortInt to UInt64 and include Int64 (20).
  return code == varSmallint || code == varInteger || (code >= varShortInt && code <= varUInt64);
}

bool IsFloatKind(int32_t code) {
  return code == varSingle || code == varDouble || code == varDate || code == varDecimal;
}

bool IsTextKind(int32_t code) { return code == varOleStr || code == varString || code == varUString; }

bool IsNumericKind(int32_t code) {
  return IsIntegerKind(code) || IsFloatKind(code) || code == varCurrency || code == varBoolean;
}

// The range of an integer kind. A long double holds every 64-bit integer exactly.
void IntegerRange(int32_t code, long double& low, long double& high) {
  switch (code) {
    case varSmallint: low = INT16_MIN, high = INT16_MAX; break;
    case varInteger: low = INT32_MIN, high = INT32_MAX; break;
    case varShortInt: low = INT8_MIN, high = INT8_MAX; break;
    case varByte: low = 0, high = UINT8_MAX; break;
    case varWord: low = 0, high = UINT16_MAX; break;
    case varLongWord: low = 0, high = UINT32_MAX; break;
    case varUInt64: low = 0, high = static_cast<long double>(UINT64_MAX); break;
    // Int64, and any code not listed, take the 64-bit signed range.
    default: low = static_cast<long double>(INT64_MIN), high = INT64_MAX; break;
  }
}

// The narrowing casts wrap rather than check: OfInteger(varByte, 300) keeps 44.
int64_t CutToWidth(uint16_t code, int64_t value) {
  switch (code) {
    case varSmallint: return static_cast<int16_t>(value);
    case varInteger: return static_cast<int32_t>(value);
    case varShortInt: return static_cast<int8_t>(value);
    case varByte: return static_cast<uint8_t>(value);
    case varWord: return static_cast<uint16_t>(value);
    case varLongWord: return static_cast<uint32_t>(value);
    default: return value;
  }
}

// A number read from text: decimal integer first, then float text.
bool NumberFromText(const std::u16string& text, long double& value) {
  // Integer text is tried first, so "12" takes the exact integer path; a text with a separator or
  // an exponent falls through to ParseFloat.
  if (std::optional<int64_t> integer = ParseDecimal(text)) {
    value = static_cast<long double>(*integer);
    return true;
  }
  if (std::optional<double> number = ParseFloat(text)) {
    value = *number;
    return true;
  }
  return false;
}

// The value of a number kind, or of a text that reads as a number.
bool NumericValue(const TVariant& v, long double& out) {
  int32_t code = v.Code();
  if (IsTextKind(code))
    return NumberFromText(v.AsText(), out);
  if (code == varUInt64)
    out = static_cast<long double>(static_cast<uint64_t>(v.Integer()));
  else if (IsIntegerKind(code) || code == varBoolean)
    out = static_cast<long double>(v.Integer());
  else if (IsFloatKind(code) || code == varCurrency)
    out = IsFloatKind(code) ? v.Float() : static_cast<long double>(v.Integer()) / 10000.0L;
  else
    return false;
  return true;
}

}  // namespace

TVariant::TVariant(bool value) : code_(varBoolean), integer_(value ? 1 : 0) {}
TVariant::TVariant(int32_t value) : code_(varInteger), integer_(value) {}
TVariant::TVariant(int64_t value) : code_(varInt64), integer_(value) {}
TVariant::TVariant(double value) : code_(varDouble), float_(value) {}
TVariant::TVariant(std::u16string value) : code_(varUString), text_(std::move(value)) {}

TVariant TVariant::Null() {
  TVariant v;
  v.code_ = varNull;
  return v;
}

TVariant TVariant::OfInteger(uint16_t code, int64_t value) {
  TVariant v;
  v.code_ = code;
  v.integer_ = CutToWidth(code, value);
  return v;
}

TVariant TVariant::OfFloat(uint16_t code, double value) {
  TVariant v;
  v.code_ = code;
  if (code == varCurrency)
    v.integer_ = std::llround(value * 10000.0);
  else
    v.float_ = code == varSingle ? static_cast<double>(static_cast<float>(value)) : value;
  return v;
}

TVariant TVariant::OfAnsi(std::string bytes) {
  TVariant v;
  v.code_ = varString;
  v.ansi_ = std::move(bytes);
  return v;
}

TVariant TVariant::OfText(uint16_t code, std::u16string text) {
  TVariant v;
  v.code_ = code;
  v.text_ = std::move(text);
  return v;
}

std::u16string TVariant::AsText() const {
  // Only varString keeps its bytes in ansi_; the other text kinds keep theirs in text_.
  return code_ == varString ? FromSystemCodePage(ansi_) : text_;
}

std::u16string TVariant::KindName(int32_t code) {
  switch (code) {
    case varEmpty: return u"Empty";
    case varNull: return u"Null";
    case varSmallint: return u"Smallint";
    case varInteger: return u"Integer";
    case varSingle: return u"Single";
    case varDouble: return u"Double";
    case varCurrency: return u"Currency";
    case varDate: return u"Date";
    case varOleStr: return u"OleStr";
    case varDispatch: return u"Dispatch";
    case varError: return u"Error";
    case varBoolean: return u"Boolean";
    case varVariant: return u"Variant";
    case varUnknown: return u"Unknown";
    case varDecimal: return u"Decimal";
    case varShortInt: return u"ShortInt";
    case varByte: return u"Byte";
    case varWord: return u"Word";
    case varLongWord: return u"LongWord";
    case varInt64: return u"Int64";
    case varUInt64: return u"UInt64";
    case varStrArg: return u"StrArg";
    case varString: return u"String";
    case varUString: return u"UnicodeString";
    // Codes without a name are shown by number.
    default: return u"type " + IntToText(code);
  }
}

TVariant TVariant::ConvertTo(int32_t code) const {
  if (code == varEmpty)
    return TVariant();
  if (code == varNull)
    return Null();
  auto cannot = [&] {
    return EVariantError(u"Could not convert variant of type (" + KindName(code_) + u") into type (" +
                         KindName(code) + u")");
  };
  auto overflow = [&] {
    return EVariantError(u"Overflow while converting variant of type (" + KindName(code_) + u") into type (" +
                         KindName(code) + u")");
  };
  // Targets that are neither numbers nor texts are refused before the source is examined:
  // interface-like codes as a failed conversion, the rest as an invalid type.
  if (!IsNumericKind(code) && !IsTextKind(code)) {
    if (code == varDispatch || code == varError || code == varVariant || code == varUnknown || code == varStrArg)
      throw cannot();
    throw EVariantError(u"Invalid variant type");
  }
  // Null converts only to Empty and Null, which are handled above.
  if (code_ == varNull)
    throw cannot();

  if (IsTextKind(code)) {
    std::u16string text;
    if (IsTextKind(code_))
      text = AsText();
    else if (code_ == varBoolean)
      text = Boolean() ? u"True" : u"False";
    else if (IsIntegerKind(code_))
      text = code_ == varUInt64 ? FromUtf8(std::to_string(static_cast<uint64_t>(integer_))) : IntToText(integer_);
    else if (code_ == varCurrency)
      text = FloatText(static_cast<double>(integer_) / 10000.0);
    else if (IsFloatKind(code_))
      text = FloatText(float_);
    if (code == varString)
      return OfAnsi(ToSystemCodePage(text));
    return OfText(static_cast<uint16_t>(code), std::move(text));
  }

  // A number: from the empty value 0, from a text what it reads as.
  if (code == varBoolean && IsTextKind(code_)) {
    std::u16string text = AsText();
    if (SameTextIgnoringAsciiCase(text, u"true") || SameTextIgnoringAsciiCase(text, u"false"))
      return TVariant(SameTextIgnoringAsciiCase(text, u"true"));
  }
  long double number = 0;
  // An Empty source skips NumericValue and converts as 0.
  if (code_ != varEmpty && !NumericValue(*this, number))
    throw cannot();
  // Floats, currency and texts may carry a fraction, which is rounded before the integer range
  // check; integer and boolean sources are already whole.
  bool fraction_possible = !IsIntegerKind(code_) && code_ != varBoolean;

  if (code == varBoolean)
    return TVariant(number != 0);
  if (IsFloatKind(code)) {
    // Only finite values beyond FLT_MAX overflow Single; infinities and NaN pass through
    // unchanged.
    if (code == varSingle && std::isfinite(number) && std::fabs(number) > FLT_MAX)
      throw overflow();
    return OfFloat(static_cast<uint16_t>(code), static_cast<double>(number));
  }
  // Infinity and NaN, for example from the text "INF", cannot become currency or an integer.
  if (!std::isfinite(number))
    throw overflow();
  if (code == varCurrency) {
    long double units = std::nearbyint(number * 10000.0L);
    // Scaled before the check, so 1e15 gives 1e19 units and overflows.
    if (std::fabs(units) > static_cast<long double>(INT64_MAX))
      throw overflow();
    TVariant v;
    v.code_ = varCurrency;
    v.integer_ = static_cast<int64_t>(units);
    return v;
  }
  if (fraction_possible)
    number = std::nearbyint(number);  // to the nearest, halves to even
  long double low, high;
  IntegerRange(code, low, high);
  // Example: 2.5 to varByte rounds to 2 and passes, while 256 to varByte throws.
  if (number < low || number > high)
    throw overflow();
  if (code == varUInt64)
    return OfInteger(varUInt64, static_cast<int64_t>(static_cast<uint64_t>(number)));
  return OfInteger(static_cast<uint16_t>(code), static_cast<int64_t>(number));
}

bool TVariant::SameValue(const TVariant& other) const {
  // Null equals Null and nothing else.
  if (code_ == varNull || other.code_ == varNull)
    return code_ == other.code_;
  if (code_ == varEmpty || other.code_ == varEmpty) {
    // With one side Empty, the other side must be Empty, an empty text or a numeric zero.
    const TVariant& o = code_ == varEmpty ? other : *this;
    long double number;
    return o.code_ == varEmpty || (IsTextKind(o.code_) ? o.AsText().empty() : NumericValue(o, number) && number == 0);
  }
  if (IsTextKind(code_) && IsTextKind(other.code_))
    return AsText() == other.AsText();
  long double x, y;
  // Mixed kinds compare by number: the text "5" equals Integer 5, but a text that does not read as
  // a number equals no number.
  return NumericValue(*this, x) && NumericValue(other, y) && x == y;
}
