// TVariant: the tagged value of the settings store, a 16-bit type code and a payload of
// that kind, with the conversions between kinds and the comparison by value it relies on.
#pragma once

#include <cstdint>
#include <string>

#include "base/exception.h"

// The type codes.
inline constexpr uint16_t varEmpty = 0;
inline constexpr uint16_t varNull = 1;
inline constexpr uint16_t varSmallint = 2;   // 16-bit signed
inline constexpr uint16_t varInteger = 3;    // 32-bit signed
inline constexpr uint16_t varSingle = 4;     // 32-bit float
inline constexpr uint16_t varDouble = 5;     // 64-bit float
inline constexpr uint16_t varCurrency = 6;   // fixed point, 4 decimals
inline constexpr uint16_t varDate = 7;       // days since 30 December 1899 as a 64-bit float
inline constexpr uint16_t varOleStr = 8;     // automation string
inline constexpr uint16_t varDispatch = 9;   // automation interface
inline constexpr uint16_t varError = 10;     // error code
inline constexpr uint16_t varBoolean = 11;
inline constexpr uint16_t varVariant = 12;   // reference to another tagged value
inline constexpr uint16_t varUnknown = 13;   // interface
inline constexpr uint16_t varDecimal = 14;
inline constexpr uint16_t varShortInt = 16;  // 8-bit signed
inline constexpr uint16_t varByte = 17;      // 8-bit unsigned
inline constexpr uint16_t varWord = 18;      // 16-bit unsigned
inline constexpr uint16_t varLongWord = 19;  // 32-bit unsigned
inline constexpr uint16_t varInt64 = 20;
inline constexpr uint16_t varUInt64 = 21;
inline constexpr uint16_t varStrArg = 72;    // string argument
inline constexpr uint16_t varString = 256;   // 8-bit string in the system code page
inline constexpr uint16_t varUString = 258;  // UTF-16 string
// The store's own read code for a short string (a length byte and up to 255 bytes in
// the system code page); no value carries it.
inline constexpr int32_t varShortString = 30873;

// A conversion that the tagged value cannot make.
class EVariantError : public Exception {
public:
  using Exception::Exception;
};

class TVariant {
public:
  TVariant() = default;  // empty
  TVariant(bool value);
  TVariant(int32_t value);                // 3
  TVariant(int64_t value);                // 20
  TVariant(double value);                 // 5
  TVariant(std::u16string value);         // 258
  TVariant(const char16_t* value) : TVariant(std::u16string(value)) {}

  static TVariant Null();
  // An integer kind (2, 3, 16 to 21); the value is cut to the kind's width.
  static TVariant OfInteger(uint16_t code, int64_t value);
  // A float kind (4, 5, 7, 14, and 6 given in currency units); 4 rounds to 32 bits.
  static TVariant OfFloat(uint16_t code, double value);
  // 256: bytes in the system code page.
  static TVariant OfAnsi(std::string bytes);
  // 8 or 258.
  static TVariant OfText(uint16_t code, std::u16string text);

  uint16_t Code() const { return code_; }

  // The value in the kind of `code`; throws EVariantError when there is no such
  // conversion or the value does not fit.
  TVariant ConvertTo(int32_t code) const;

  // Numbers compare by value, texts by text; empty equals 0, false and the empty text.
  bool SameValue(const TVariant& other) const;

  // Payload accessors, valid for the kinds that carry them.
  int64_t Integer() const { return integer_; }  // integer kinds (21 as its bits), boolean 0/1,
                                                // currency in ten-thousandths
  double Float() const { return float_; }       // 4, 5, 7, 14
  bool Boolean() const { return integer_ != 0; }
  const std::string& Ansi() const { return ansi_; }
  const std::u16string& Text() const { return text_; }  // 8, 258
  // The text form of a text kind (256 read from the system code page).
  std::u16string AsText() const;

  // The name of a kind, for conversion messages.
  static std::u16string KindName(int32_t code);

private:
  uint16_t code_ = varEmpty;
  int64_t integer_ = 0;
  double float_ = 0;
  std::string ansi_;
  std::u16string text_;
};
