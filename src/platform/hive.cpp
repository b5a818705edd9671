// The value decoding that both hive back-ends share.
#include "platform/hive.h"

std::optional<std::u16string> THive::ReadString(const std::u16string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  if (!value || (value->Kind != kRegSz && value->Kind != kRegExpandSz))
    return std::nullopt;
  std::u16string text;
  const std::string& data = value->Data;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                       static_cast<unsigned char>(data[i + 1]) << 8);
    if (c == 0)
      break;
    text += c;
  }
  return text;
}

std::optional<std::string> THive::ReadBinary8(const std::u16string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  if (!value || value->Kind != kRegBinary || value->Data.size() != 8)
    return std::nullopt;
  return value->Data;
}

bool THive::WriteString(const std::u16string& name, const std::u16string& text) {
  std::string data;
  data.reserve(text.size() * 2 + 2);
  for (char16_t c : text) {
    data += static_cast<char>(c & 0xFF);
    data += static_cast<char>(c >> 8);
  }
  data.append(2, '\0');
  return WriteValue(name, kRegSz, data);
}

bool THive::WriteBinary(const std::u16string& name, const std::string& bytes) {
  return WriteValue(name, kRegBinary, bytes);
}
