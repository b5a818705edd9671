#include "run/program_file.h"

#include <algorithm>
#include <cstdint>

namespace {

// Where the DOS header keeps the offset of the PE signature.
constexpr size_t kPeOffsetField = 0x3C;

// Reads until `buffer` holds `size` bytes or the file ends.
size_t ReadUpTo(TFileReader& reader, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    size_t n = reader.Read(buffer + got, size - got);
    if (n == 0)
      break;
    got += n;
  }
  return got;
}

}  // namespace

bool IsPeImage(TFileReader& reader) {
  char header[kPeOffsetField + 4];
  if (ReadUpTo(reader, header, sizeof header) < sizeof header || header[0] != 'M' || header[1] != 'Z')
    return false;
  const auto* field = reinterpret_cast<const unsigned char*>(header + kPeOffsetField);
  const uint64_t pe_offset = field[0] | field[1] << 8 | field[2] << 16 | static_cast<uint64_t>(field[3]) << 24;
  // A tiny image may place its PE header inside the DOS header. An offset that reaches
  // past the DOS header from inside it would have to point at its own zero bytes.
  if (pe_offset < sizeof header)
    return pe_offset + 4 <= sizeof header && std::equal(header + pe_offset, header + pe_offset + 4, "PE\0\0");
  // Skipped block by block: the signature may lie far into the file.
  char block[4096];
  for (uint64_t to_skip = pe_offset - sizeof header; to_skip > 0;) {
    size_t n = ReadUpTo(reader, block, static_cast<size_t>(std::min<uint64_t>(to_skip, sizeof block)));
    if (n == 0)
      return false;
    to_skip -= n;
  }
  return ReadUpTo(reader, block, 4) == 4 && std::equal(block, block + 4, "PE\0\0");
}

bool IsProgramFile(const std::u16string& path) {
  std::unique_ptr<TFileReader> reader = FileSystem().OpenToRead(path);
  return IsPeImage(*reader);
}
