// Fuzz target: the .reg hive parser. Any text is refused with ERegFileError or parsed; a
// parsed tree written back and parsed again must give the same text, or a rewrite of the
// hive would change values nobody touched.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  TRegTree tree;
  try {
    tree = ParseRegText(text);
  } catch (const ERegFileError&) {
    return 0;
  }
  const std::string written = WriteRegText(tree);
  std::string rewritten;
  try {
    rewritten = WriteRegText(ParseRegText(written));
  } catch (const ERegFileError&) {
    __builtin_trap();  // our own output refused
  }
  if (rewritten != written)
    __builtin_trap();
  return 0;
}
