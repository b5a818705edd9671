// The value decoding that both hive back-ends share.
#include "platform/hive.h"

// Only the two string kinds pass; the data is read as UTF-16 units and cut at the first NUL, so
// stored "ab\0" gives "ab" and data with no NUL is kept whole.
std::optional<std::u16string> THive::ReadString(const std::u16string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  if (!value || (value->Kind != kRegSz && value->Kind != kRegExpandSz))
    return std::nullopt;
  std::u16string text = RegDataUnits(value->Data);
  return text.substr(0, text.find(u'\0'));
}

std::optional<std::string> THive::ReadBinary8(const std::u16string& name) {
  std::optional<TRegValue> value = ReadValue(name);
  // A binary value of any other length answers nothing, as a missing one does.
  if (!value || value->Kind != kRegBinary || value->Data.size() != 8)
    return std::nullopt;
  return value->Data;
}

bool THive::WriteString(const std::u16string& name, const std::u16string& text) {
  return WriteValue(name, kRegSz, RegStringData(text));
}

bool THive::WriteBinary(const std::u16string& name, const std::string& bytes) {
  return WriteValue(name, kRegBinary, bytes);
}
