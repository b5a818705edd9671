#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "run/manifest_lines.h"

using TLines = std::vector<std::u16string>;

namespace {

TLines ManifestLines(std::string_view bytes) {
  TLines lines;
  TManifestLines reader(bytes);
  for (std::u16string line; reader.Next(line);)
    lines.push_back(line);
  return lines;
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

TEST(ManifestLines, AreReadInTheSystemCodePage) {
  std::string bytes = ToSystemCodePage(u"Mise à jour\r\nréglages.ini\r\n");
  EXPECT_EQ(ManifestLines(bytes), (TLines{u"Mise à jour", u"réglages.ini"}));
}

TEST(ManifestLines, AByteOrderMarkStaysInTheFirstLine) {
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
