#include "base/text.h"

std::string ToUtf8(std::u16string_view text) {
  // Written through a pointer into room for the longest form: every path of every file
  // call passes through here.
  std::string out(text.size() * 3, '\0');
  char* o = out.data();
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;  // two units, four bytes
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

namespace {

// Not a character: what DecodeUtf8 gives for bytes that are not UTF-8.
constexpr char32_t kNotUtf8 = 0x110000;

// The character whose sequence begins at bytes[i], moving i past the lead byte and the
// continuation bytes it announces (as many as follow); kNotUtf8 for a bad lead byte, a
// sequence cut short, an overlong form, a surrogate or a value beyond U+10FFFF.
char32_t DecodeUtf8(std::string_view bytes, size_t& i) {
  unsigned char b = static_cast<unsigned char>(bytes[i++]);
  if (b < 0x80)
    return b;
  char32_t c;
  size_t need;
  if ((b & 0xE0) == 0xC0)
    c = b & 0x1F, need = 1;
  else if ((b & 0xF0) == 0xE0)
    c = b & 0x0F, need = 2;
  else if ((b & 0xF8) == 0xF0)
    c = b & 0x07, need = 3;
  else
    return kNotUtf8;
  size_t taken = 0;
  while (taken < need && i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    ++i, ++taken;
  }
  bool overlong = (need == 1 && c < 0x80) || (need == 2 && c < 0x800) || (need == 3 && c < 0x10000);
  if (taken < need || overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return kNotUtf8;
  return c;
}

}  // namespace

std::u16string FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = DecodeUtf8(bytes, i);
    if (c == kNotUtf8)
      c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

size_t ValidUtf8Length(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t start = i;
    char32_t c = DecodeUtf8(bytes, i);
    if (c == 0 || c == kNotUtf8)
      return start;
  }
  return bytes.size();
}

std::u16string IntToText(long long value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}
