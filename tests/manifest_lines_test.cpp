/*
 * Checks that TManifestLines splits manifest bytes into lines at LF or CR LF, drops a lone CR,
 * stops at Ctrl-Z, and returns only a flagged head of any line longer than kLongestPath; TrimText
 * is checked at the end. ManifestLines reads each case twice, once from a TBytesReader holding
 * every byte and once from TTrickleReader, which gives one byte per Read. The two results must be
 * equal, so where a read happens to split the bytes can never change the lines. ReadLines pairs
 * each line with TooLong, asked right after Next returns that line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/text.h"
#include "run/manifest_lines.h"

using TLines = std::vector<std::u16string>;

namespace {

// Hands out a byte at a time: every line end, CR LF and Ctrl-Z then falls on a boundary
// between two reads.
class TTrickleReader : public TFileReader {
public:
  explicit TTrickleReader(std::string bytes) : bytes_(std::move(bytes)) {}
  // Returns 0 once every byte is out or when the buffer is empty, so the reader under test sees
  // the end only after the last byte. Any other call copies exactly one byte and moves read_ on.
  size_t Read(char* buffer, size_t size) override {
    if (read_ == bytes_.size() || size == 0)
      return 0;
    buffer[0] = bytes_[read_++];
    return 1;
  }

private:
  std::string bytes_;
  // Index of the next byte to hand out; it never passes bytes_.size().
  size_t read_ = 0;
};

// One line as the reader returns it, with its too-long flag; the defaulted == lets two whole
// vectors be compared in one EXPECT_EQ.
struct TLine {
  std::u16string Text;
  bool TooLong;
  bool operator==(const TLine&) const = default;
};

std::vector<TLine> ReadLines(TFileReader& reader) {
  std::vector<TLine> lines;
  TManifestLines manifest(reader);
  // TooLong is asked after each Next, so it always describes the line that call just returned.
  for (std::u16string line; manifest.Next(line);)
    lines.push_back({line, manifest.TooLong()});
  return lines;
}

// The lines as read whole and as read a byte at a time, which must agree.
TLines ManifestLines(std::string_view bytes) {
  TBytesReader whole{std::string(bytes)};
  TTrickleReader trickle{std::string(bytes)};
  std::vector<TLine> lines = ReadLines(whole);
  // The two readings are compared before the TooLong check, so a failure here points at the
  // byte-at-a-time path alone.
  EXPECT_EQ(ReadLines(trickle), lines) << "read a byte at a time";
  TLines texts;
  for (const TLine& line : lines) {
    // Only short lines go through this helper; the too-long cases call ReadLines directly.
    EXPECT_FALSE(line.TooLong);
    texts.push_back(line.Text);
  }
  return texts;
}

}  // namespace

TEST(ManifestLines, EndAtLfOrCrLfAndStopAtCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    TLines lines;
  } cases[] = {
      {"CR LF", "Release\r\n[LocalFiles]\r\nkelvo.exe\r\n", {u"Release", u"[LocalFiles]", u"kelvo.exe"}},
      {"LF", "a\nb\n", {u"a", u"b"}},
      {"no final line end", "a\r\nb", {u"a", u"b"}},
      {"blank lines kept as such", "a\n\n\r\nb", {u"a", u"", u"", u"b"}},
      {"a lone CR is dropped", "a\rb\r\n", {u"ab"}},
      {"Ctrl-Z ends the text", "a\r\nb\x1A\r\nc\r\n", {u"a", u"b"}},
      {"Ctrl-Z first", "\x1A" "a\r\n", {}},
      {"empty", "", {}},
      {"blanks are kept for the trim", " \ta \r\n", {u" \ta "}},
      {"a NUL is text", std::string("a\0b\n", 4), {std::u16string(u"a\0b", 3)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ManifestLines(c.bytes), c.lines) << c.name;
}

TEST(ManifestLines, ALineLongerThanAnyPathIsHeldOnlyAsItsHead) {
  // The expected text of every over-long line: its first kPreviewLength units.
  const std::u16string head80(TManifestLines::kPreviewLength, u'x');
  struct Case {
    const char* name;
    std::string line;
    TLine read;
  } cases[] = {
      {"as long as the longest path", std::string(kLongestPath, 'p'),
       {std::u16string(kLongestPath, u'p'), false}},
      {"a unit longer", std::string(kLongestPath + 1, 'x'), {head80, true}},
      {"CRs do not count", std::string(kLongestPath, 'p') + std::string(10, '\r'),
       {std::u16string(kLongestPath, u'p'), false}},
      {"far beyond, as a binary download", std::string(1 << 20, 'x'), {head80, true}},
      {"control characters in the head",
       "\t\x01" + std::string(kLongestPath, 'x') + std::string(1, '\0'),
       {u"??" + head80.substr(2), true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line between two others, which are read as ever.
    const std::string bytes = "before\r\n" + c.line + "\r\nafter\r\n";
    TBytesReader reader(bytes);
    EXPECT_EQ(ReadLines(reader), (std::vector<TLine>{{u"before", false}, c.read, {u"after", false}}));
  }
}

TEST(ManifestLines, AnOverLongLineIsNeverCutInsideACharacter) {
  // A character outside the BMP across the cut: it is left out whole.
  const std::u16string face = u"\U0001F600";
  // kPreviewLength - 1 units, then a surrogate pair, so a cut at kPreviewLength would fall between
  // the pair's two units; the expected head keeps only the x's.
  const std::u16string line = std::u16string(TManifestLines::kPreviewLength - 1, u'x') + face +
                              std::u16string(kLongestPath, u'x');
  const std::string bytes = ToSystemCodePage(line);
  // Without the round trip the bytes might not carry the surrogate pair at all, and the case would
  // test nothing.
  if (FromSystemCodePage(bytes) != line)
    GTEST_SKIP() << "the system code page has no such character";
  TBytesReader reader(bytes);
  EXPECT_EQ(ReadLines(reader),
            (std::vector<TLine>{{std::u16string(TManifestLines::kPreviewLength - 1, u'x'), true}}));
}

TEST(ManifestLines, LinesAcrossReadBlocks) {
  // Lines that cross the reader's blocks, a CR LF split between two blocks, and a Ctrl-Z
  // far into the file.
  std::string bytes;
  TLines expected;
  // Lines of 98 'y' plus CR LF, 100 bytes each, until the size reaches 65436; the loop stops at
  // 65500 bytes. The pad is then 65535 - 65500 = 35 'z', which puts the CR at index 65535, the
  // last byte of the first 65536, and the LF at index 65536.
  while (bytes.size() < 65536 - 100) {
    bytes += std::string(98, 'y') + "\r\n";
    expected.push_back(std::u16string(98, u'y'));
  }
  const size_t pad = 65535 - bytes.size();
  bytes += std::string(pad, 'z') + "\r\n";
  expected.push_back(std::u16string(pad, u'z'));
  for (int i = 0; i < 1000; ++i) {
    bytes += "kelvo.exe\r\n";
    expected.push_back(u"kelvo.exe");
  }
  // The text after the Ctrl-Z on the same line must not appear, nor any line after it.
  bytes += "last\x1A" "after the end\r\n";
  expected.push_back(u"last");
  TBytesReader reader(bytes);
  std::vector<TLine> lines = ReadLines(reader);
  TLines texts;
  for (const TLine& line : lines)
    texts.push_back(line.Text);
  EXPECT_EQ(texts, expected);
}

TEST(ManifestLines, AreReadInTheSystemCodePage) {
  std::string bytes = ToSystemCodePage(u"Mise à jour\r\nréglages.ini\r\n");
  EXPECT_EQ(ManifestLines(bytes), (TLines{u"Mise à jour", u"réglages.ini"}));
}

TEST(ManifestLines, AByteOrderMarkStaysInTheFirstLine) {
  // The mark is not stripped: it stays as leading units of the first line, and TrimText keeps them
  // because they are not codes up to 32.
  TLines lines = ManifestLines("\xEF\xBB\xBF[LocalFiles]\r\nkelvo.exe\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(TrimText(lines[0]), u"[LocalFiles]");
  EXPECT_TRUE(lines[0].ends_with(u"[LocalFiles]"));
  EXPECT_GT(lines[0].size(), std::u16string(u"[LocalFiles]").size());
}

TEST(TrimText, RemovesEveryControlCharacterAndBlankAtBothEnds) {
  EXPECT_EQ(TrimText(u" \t[end]\t "), u"[end]");
  EXPECT_EQ(TrimText(u"\x01\x1F plugins\\chart.dll\x0B"), u"plugins\\chart.dll");
  EXPECT_EQ(TrimText(u"[ LocalFiles ]"), u"[ LocalFiles ]") << "blanks inside stay";
  EXPECT_EQ(TrimText(u" \t \r"), u"");
  EXPECT_EQ(TrimText(u""), u"");
  EXPECT_EQ(TrimText(u"\u00A0a\u00A0"), u"\u00A0a\u00A0") << "only codes up to 32 are trimmed";
}
