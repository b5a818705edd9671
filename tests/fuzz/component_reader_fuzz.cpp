// Fuzz target: the window layout reader, on the updater window's controls. Any text either
// sets properties or is refused with an Exception (EReadError naming the line).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/exception.h"
#include "lang/component_reader.h"
#include "support/recording_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool as_inherited : {true, false}) {
    auto form = MakeUpdaterWindowDouble();
    try {
      if (as_inherited)
        TAsInheritedReader(text).ReadRootComponent(*form);
      else
        TReader(text).ReadRootComponent(*form);
    } catch (const Exception&) {
    }
  }
  return 0;
}
