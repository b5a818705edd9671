/*
 * Converts between UTF-16 and the ANSI code page in two passes, the first measuring the result and
 * the second filling it.
 */
#include "platform/text.h"

#include <windows.h>

#include <climits>

std::string ToSystemCodePage(std::u16string_view text) {
  // Empty text, or text longer than the API's int count can name, gives an empty result.
  if (text.empty() || text.size() > INT_MAX)
    return {};
  auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
  // A failed measuring pass returns zero, which leaves an empty string.
  std::string out(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_ACP, 0, wide, size, out.data(), length, nullptr, nullptr);
  return out;
}

std::u16string FromSystemCodePage(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX)
    return {};
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::u16string out(static_cast<size_t>(length > 0 ? length : 0), u'\0');
  if (length > 0)
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()), length);
  return out;
}
