#include "platform/text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "base/text.h"

namespace {

// The locale's charset; the C locale's ASCII is taken as UTF-8 so that French
// texts survive a run started without a locale.
std::string Charset() {
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "UTF-8") == 0)
    return "UTF-8";
  return codeset;
}

// iconv over a whole text; a byte it cannot convert becomes `replacement`.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::string(in);
  std::string out;
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out.append(replacement);
      // Skip one unit of the source: two bytes of UTF-16, or one byte otherwise.
      size_t skip = std::strncmp(from, "UTF-16", 6) == 0 ? 2 : 1;
      skip = skip < left ? skip : left;
      src += skip;
      left -= skip;
      while (skip == 1 && left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80)
        ++src, --left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string ToSystemCodePage(std::u16string_view text) {
  std::string charset = Charset();
  if (charset == "UTF-8")
    return ToUtf8(text);
  return Convert(charset.c_str(), "UTF-8", ToUtf8(text), "?");
}

std::u16string FromSystemCodePage(std::string_view bytes) {
  std::string charset = Charset();
  if (charset == "UTF-8")
    return FromUtf8(bytes);
  return FromUtf8(Convert("UTF-8", charset.c_str(), bytes, "\xEF\xBF\xBD"));
}
