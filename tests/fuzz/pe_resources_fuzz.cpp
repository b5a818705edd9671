// Fuzz target: the PE resource reader of language modules. Every lookup the program makes
// of a module (its message blocks, its window layout) stays inside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that AddressSanitizer sees any read past the end.
  const std::string image(reinterpret_cast<const char*>(data), size);
  auto module = TPeResources::Open(image);
  if (!module)
    return 0;
  // The catalogue's messages 65120 to 65185 sit in string blocks 4071 to 4075.
  for (uint16_t block_id = 4071; block_id <= 4075; ++block_id)
    if (auto block = module->Find(kRtString, block_id))
      for (unsigned index = 0; index < 16; ++index)
        StringTableEntry(*block, index);
  module->Find(kRtString, uint16_t{1});
  module->Find(kRtRcdata, std::u16string(u"TFORMUPDATER"));
  module->Find(kRtRcdata, std::u16string(u"TFORM"));
  module->Find(std::u16string(u"RCDATA"), std::u16string(u"tformupdater"));
  return 0;
}
