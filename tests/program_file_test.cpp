// A program or library is told by its bytes: "MZ", and the offset at 0x3C pointing at
// "PE\0\0", wherever in the file it lies.
#include <gtest/gtest.h>

#include <string>

#include "run/program_file.h"
#include "support/pe_image_builder.h"

namespace {

// A DOS header whose PE offset is `pe_offset`, and the bytes up to `size`.
std::string Image(uint32_t pe_offset, size_t size, const std::string& at_offset = std::string("PE\0\0", 4)) {
  std::string bytes(std::max<size_t>(size, 0x40), '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Poke32(bytes, 0x3C, pe_offset);
  if (pe_offset + at_offset.size() <= bytes.size())
    bytes.replace(pe_offset, at_offset.size(), at_offset);
  bytes.resize(size);
  return bytes;
}

bool IsPe(std::string bytes) {
  TBytesReader reader(std::move(bytes));
  return IsPeImage(reader);
}

}  // namespace

TEST(ProgramFile, IsToldByItsHeadersNotItsName) {
  struct Case {
    const char* what;
    std::string bytes;
    bool program;
  } cases[] = {
      {"a library as a linker writes it", TPeImageBuilder().Build().Bytes, true},
      {"a 32-bit one", TPeImageBuilder(false).Build().Bytes, true},
      {"the PE header right after the DOS header", Image(0x40, 0x200), true},
      {"the PE header 1 MiB into the file", Image(1 << 20, (1 << 20) + 4), true},
      {"the PE header inside the DOS header (a tiny image)", Image(4, 0x40), true},
      {"a DOS program, without a PE header", Image(0x40, 0x200, "NE"), false},
      {"an offset beyond the end of the file", Image(0x1000, 0x200), false},
      {"a PE header cut short", Image(0x40, 0x42), false},
      {"the largest offset", Image(0xFFFFFFFF, 0x200), false},
      {"a DOS header cut short", std::string("MZ", 2), false},
      {"text", "chart v2, a library in name only", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPe(c.bytes), c.program) << c.what;
}
