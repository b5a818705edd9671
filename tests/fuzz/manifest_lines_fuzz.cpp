// Fuzz target: the manifest's line splitter. Whatever the bytes and however the reads
// split them, the same lines come out; no line is longer than the longest path, and an
// over-long one comes back as its preview only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/path.h"
#include "run/manifest_lines.h"

namespace {

// Reads in steps whose sizes the input's first byte sets, so the block boundaries move.
class TSteppedReader : public TFileReader {
public:
  TSteppedReader(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = std::min({size, step_, bytes_.size() - read_});
    std::copy_n(bytes_.data() + read_, n, buffer);
    read_ += n;
    return n;
  }

private:
  std::string bytes_;
  size_t step_;
  size_t read_ = 0;
};

// The line's invariants: never longer than a path, and an over-long one as its preview.
void CheckLine(const std::u16string& line, bool too_long) {
  if (line.size() > kLongestPath || (too_long && line.size() > TManifestLines::kPreviewLength))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const size_t step = 1 + data[0] % 16;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Short inputs reach the limit too, now and then: the last byte, repeated, makes one
  // line longer than any path.
  if ((data[0] & 0xF0) == 0xF0)
    bytes.append(kLongestPath + 1, bytes.empty() ? 'x' : bytes.back());
  TBytesReader whole(bytes);
  TSteppedReader stepped(bytes, step);
  TManifestLines by_block(whole), by_step(stepped);
  std::u16string a, b;
  for (;;) {
    const bool more = by_block.Next(a);
    if (more != by_step.Next(b))
      __builtin_trap();
    if (!more)
      return 0;
    if (a != b || by_block.TooLong() != by_step.TooLong())
      __builtin_trap();
    CheckLine(a, by_block.TooLong());
  }
}
