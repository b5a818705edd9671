/*
 * Converts between UTF-16 number texts and numbers. ParseDecimal reads a signed 64-bit decimal.
 * FloatText writes a double in general format with the user's decimal separator, and ParseFloat
 * reads such a text back. Both float functions ask DecimalSeparator on each call, so a text
 * written under one regional setting may not parse under another.
 */
#include "settings/number_text.h"

#include <charconv>
#include <cmath>

#include "base/ascii_case.h"
#include "platform/decimal_separator.h"

std::optional<int64_t> ParseDecimal(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    // Any non-ASCII unit rejects the text, so full-width digits never pass and the narrowing cast
    // below loses nothing.
    if (c >= 0x80)
      return std::nullopt;
    ascii += static_cast<char>(c);
  }
  size_t start = !ascii.empty() && (ascii[0] == '+' || ascii[0] == '-') ? 1 : 0;
  // A lone sign or an empty text has no digits: for "-", start is 1 and equals the size.
  if (start == ascii.size())
    return std::nullopt;
  for (size_t i = start; i < ascii.size(); ++i)
    if (ascii[i] < '0' || ascii[i] > '9')
      return std::nullopt;
  // from_chars takes no '+'; the digits alone are checked above.
  const char* first = ascii.data() + (ascii[0] == '+' ? 1 : 0);
  int64_t value = 0;
  // "9223372036854775808" makes from_chars report result_out_of_range, so it gives nothing rather
  // than a wrapped value.
  auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
  if (ec != std::errc() || end != ascii.data() + ascii.size())
    return std::nullopt;
  return value;
}

std::u16string FloatText(double value) {
  if (std::isnan(value))
    return u"NAN";
  if (std::isinf(value))
    return value < 0 ? u"-INF" : u"INF";
  char buffer[64];
  // At most 15 significant digits, so 0.1 is written "0.1" and not its longer round-trip form; had
  // to_chars failed, the text would be empty.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  std::u16string out;
  char16_t separator = DecimalSeparator();
  size_t exponent = text.find('e');
  // exponent is npos when there is no 'e', and then the whole text is copied with '.' swapped for
  // the separator.
  for (size_t i = 0; i < text.size() && i < exponent; ++i)
    out += text[i] == '.' ? separator : static_cast<char16_t>(text[i]);
  if (exponent != std::string::npos) {
    // "1e+20" is written "1E20", "1.5e-07" as "1.5E-7".
    out += u'E';
    size_t i = exponent + 1;
    if (text[i] == '-')
      out += u'-';
    if (text[i] == '-' || text[i] == '+')
      ++i;
    // Leading exponent zeros are dropped, but the last digit is always kept.
    while (i + 1 < text.size() && text[i] == '0')
      ++i;
    for (; i < text.size(); ++i)
      out += static_cast<char16_t>(text[i]);
  }
  return out;
}

std::optional<double> ParseFloat(std::u16string_view text) {
  // These are the words FloatText writes, matched in any ASCII case.
  auto is = [&](std::u16string_view word) { return SameTextIgnoringAsciiCase(text, word); };
  if (is(u"NAN"))
    return std::nan("");
  if (is(u"INF") || is(u"+INF"))
    return HUGE_VAL;
  if (is(u"-INF"))
    return -HUGE_VAL;

  // [sign] digits [separator digits] [E [sign] digits], with a digit before the exponent.
  char16_t separator = DecimalSeparator();
  std::string ascii;
  size_t i = 0;
  auto take_digits = [&] {
    size_t count = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++count)
      ascii += static_cast<char>(text[i]);
    return count;
  };
  auto take_sign = [&] {
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
      ascii += static_cast<char>(text[i++]);
  };
  take_sign();
  // The sign is the only character taken so far, so clearing drops just the '+'.
  if (!ascii.empty() && ascii[0] == '+')
    ascii.clear();  // from_chars takes no '+'
  size_t digits = take_digits();
  // Only the user's separator is taken: with ',' as separator, "1.5" stops at '.' and then fails
  // the end check.
  if (i < text.size() && text[i] == separator) {
    ascii += '.';
    ++i;
    digits += take_digits();
  }
  // Needs a mantissa digit on at least one side: "." and "-" give nothing, while ".5" and "5."
  // read.
  if (digits == 0)
    return std::nullopt;
  if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
    ascii += 'e';
    ++i;
    take_sign();
    // An exponent needs digits, so "1E" and "1E+" give nothing.
    if (take_digits() == 0)
      return std::nullopt;
  }
  if (i != text.size())
    return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // An out-of-range text such as "1E400" gives result_out_of_range and so nothing.
  if (ec != std::errc() || end != ascii.data() + ascii.size())
    return std::nullopt;
  return value;
}
