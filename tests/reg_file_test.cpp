// The .reg text form: what the parser accepts and refuses, and that writing keeps every
// value byte-exact.
#include <gtest/gtest.h>

#include "formats/reg_file.h"
#include "support/test_hive.h"

namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// Gives the bytes the parser stores for a text value: each UTF-16 unit low byte first, then a
// terminating NUL as "0000". For example, u"x" (0x0078) gives "7800" and then "0000", so
// "78000000".
std::string Utf16Hex(std::u16string_view text) {
  std::string hex;
  for (char16_t c : text) {
    char four[5];
    // Low byte before high byte: 'É' (U+00C9) becomes "c900" and '✓' (U+2713) becomes "1327".
    std::snprintf(four, sizeof four, "%02x%02x", c & 0xFF, c >> 8);
    hex += four;
  }
  return hex + "0000";
}

// Each line is read under the single key K and compared as "name|kind|hex". The kinds are the
// registry's type numbers, and a dword is stored little-endian, so dword:0000002A gives
// "2a000000". The default value "@" has an empty name.
TEST(RegFile, ReadsTheFormsOfValues) {
  struct Case {
    std::string Line;
    std::string Expected;  // name|kind|hex
  } cases[] = {
      {R"("a"="x")", "a|1|" + Utf16Hex(u"x")},
      {R"(@="default")", "|1|" + Utf16Hex(u"default")},
      {R"("esc\\\"name"="a\\b\"c")", "esc\\\"name|1|" + Utf16Hex(u"a\\b\"c")},
      {R"("accents"="Élan ✓")", "accents|1|" + Utf16Hex(u"Élan ✓")},
      {R"("empty"="")", "empty|1|0000"},
      {R"("n" = dword:0000002A)", "n|4|2a000000"},
      {R"("n"=dword:ff)", "n|4|ff000000"},
      {R"("n"=hex:01,02,ff)", "n|3|0102ff"},
      {"\"n\"=hex:01,02,\\\n  03,\\\n  04", "n|3|01020304"},
      {R"("n"=hex:)", "n|3|"},
      {R"("n"=hex(2):25,00,41,00,00,00)", "n|2|250041000000"},
      {R"("n"=hex(b):2a,00,00,00,00,00,00,00)", "n|11|2a00000000000000"},
      {R"("n"=HEX(7):)", "n|7|"},
      {R"("n"=hex(ffffffff):00)", "n|4294967295|00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // With one key the snapshot holds the root "[]", then "[K]", then the value, so the value is
    // always at index 2.
    TRegTree tree = ParseRegText(kHeader + "\n[HKEY_CURRENT_USER\\K]\n" + c.Line + "\n");
    std::vector<std::string> values = RegSnapshot(tree);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2], c.Expected);
  }
}

// Sections whose names differ only in case, or in doubled or trailing backslashes, land in one
// key. A later "FIRST" overwrites "First" but keeps the name first seen. "=-" deletes a value, and
// "[-…]" deletes a key with its subkeys. A BOM, CRLF endings, comments, blank lines and
// surrounding spaces are all accepted.
TEST(RegFile, SectionsMergeAndDeletionsApplyInOrder) {
  std::string text = "\xEF\xBB\xBF" + std::string("Windows Registry Editor Version 5.00\r\n") +
                     "\r\n"
                     "; a comment\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Kelvo]\r\n"
                     "  \"First\"=\"1\"\r\n"
                     "\"Gone\"=\"x\"\r\n"
                     "[HKEY_CURRENT_USER\\Software\\Kelvo\\Old\\Older]\r\n"
                     "\"v\"=\"x\"\r\n"
                     "[hkey_current_user\\SOFTWARE\\kelvo]  \r\n"
                     "\"FIRST\"=\"2\"\r\n"
                     "\"gone\"=-\r\n"
                     "[-HKEY_CURRENT_USER\\Software\\Kelvo\\Old]\r\n"
                     "[HKEY_CURRENT_USER\\Software\\\\Kelvo\\]\r\n"
                     "\"Second\"=\"3\"\r\n";
  TRegTree tree = ParseRegText(text);
  // Old and Old\Older are gone with the deletion, and Gone is gone despite its different case.
  std::vector<std::string> expected = {
      "[]", "[Software]", "[Software\\Kelvo]", "First|1|" + Utf16Hex(u"2"), "Second|1|" + Utf16Hex(u"3"),
  };
  EXPECT_EQ(RegSnapshot(tree), expected);
}

// Each error starts with the line number of the offending line, and ERegFileError::Line must agree
// with that number.
TEST(RegFile, RefusesWhatItCannotReadWithTheLine) {
  struct Case {
    std::string Text;
    std::string Error;
  } cases[] = {
      {"", "line 1: the first line is not \"Windows Registry Editor Version 5.00\""},
      {"REGEDIT4\n", "line 1: the first line is not \"Windows Registry Editor Version 5.00\""},
      {kHeader + "[HKEY_LOCAL_MACHINE\\Software]\n", "line 2: a section outside HKEY_CURRENT_USER"},
      {kHeader + "[HKEY_CURRENT_USERS\\Software]\n", "line 2: a section outside HKEY_CURRENT_USER"},
      {kHeader + "[HKEY_CURRENT_USER\\Software\n", "line 2: a section without its closing ']'"},
      {kHeader + "\"a\"=\"x\"\n", "line 2: a value outside any section"},
      {kHeader + "[-HKEY_CURRENT_USER\\K]\n\"a\"=\"x\"\n", "line 3: a value outside any section"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"x\n", "line 3: a text without its closing '\"'"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"x\\n\"\n", "line 3: a '\\' that escapes neither '\\' nor '\"'"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"x\" y\n", "line 3: unexpected text after the value"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"\n", "line 3: a value name without '='"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=qword:1\n", "line 3: a value of unknown form"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=dword:123456789\n", "line 3: a dword of other than 1 to 8 hex digits"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=dword:12x\n", "line 3: a dword of other than 1 to 8 hex digits"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex:1g\n", "line 3: bytes not separated by ','"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex:01 02\n", "line 3: bytes not separated by ','"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex:01,,02\n", "line 3: a byte that is not hex"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex(1ffffffff):00\n", "line 3: a hex kind other than 1 to 8 hex digits"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex(2)01\n", "line 3: hex data without ':'"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=hex:01,\\\n", "line 3: hex data continued past the end"},
      {kHeader + "garbage\n", "line 2: neither a section nor a value"},
      {kHeader + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n",
       "line 2: a key name or depth beyond the registry's limits"},
      {kHeader + "[HKEY_CURRENT_USER" + [] {
         // 513 levels of "\k" exceed the depth limit, while the 256-character name above exceeds
         // the name limit. Both give the same message.
         std::string deep;
         for (int i = 0; i < 513; ++i)
           deep += "\\k";
         return deep;
       }() + "]\n",
       "line 2: a key name or depth beyond the registry's limits"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"" + std::string(16384, 'v') + "\"=\"x\"\n",
       "line 3: a value name beyond the registry's limits"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"\xff\"\n", "line 3: not UTF-8 text"},
      {kHeader + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"\xed\xa0\x80\"\n", "line 3: not UTF-8 text"},
      {kHeader + std::string("[HKEY_CURRENT_USER\\K]\n\"a\"=\"\0\"\n", 30), "line 3: not UTF-8 text"},
  };
  for (const Case& c : cases) {
    // Cutting the trace to 80 characters keeps the 16384-character value name out of the output.
    SCOPED_TRACE(c.Text.substr(0, 80));
    try {
      ParseRegText(c.Text);
      ADD_FAILURE() << "parsed";
    } catch (const ERegFileError& e) {
      EXPECT_EQ(e.what(), c.Error);
      // Ties the message's "line N:" to the exception's Line field, so the two cannot drift apart.
      EXPECT_TRUE(c.Error.starts_with("line " + std::to_string(e.Line) + ":")) << e.Line;
    }
  }
  // The limits themselves are accepted.
  EXPECT_NO_THROW(ParseRegText(kHeader + "[HKEY_CURRENT_USER\\" + std::string(255, 'k') + "]\n\"" +
                               std::string(16383, 'v') + "\"=\"x\"\n"));
}

// Two round trips: the written text must parse back to the same values, and writing that parse
// again must give identical text, so writing is a fixed point.
TEST(RegFile, WritingKeepsEveryValueOfTheFixturesByteExact) {
  for (const char* fixture : {"value_encodings.reg", "updater_settings.reg", "empty_settings.reg"}) {
    SCOPED_TRACE(fixture);
    TRegTree parsed = ParseRegText(HiveFixture(fixture));
    std::string written = WriteRegText(parsed);
    EXPECT_EQ(RegSnapshot(ParseRegText(written)), RegSnapshot(parsed));
    EXPECT_EQ(WriteRegText(ParseRegText(written)), written);
  }
}

// The writer uses quoted text only for a REG_SZ value that ends in a NUL, holds no line break and
// is valid UTF-16; any other REG_SZ becomes hex(1). Each parent key gets its own empty section
// before the child.
TEST(RegFile, WritesTheRegeditForm) {
  TRegTree tree;
  TRegTree::TKeyId key;
  ASSERT_TRUE(tree.CreateKey(u"Software\\Kelvo\\Updates", key));
  tree.SetValue(key, u"ExecPath", kRegSz, RegStringData(u"\"C:\\Kelvo\\\""));
  tree.SetValue(key, u"", kRegSz, RegStringData(u"default"));
  // dword:… is written only for exactly four bytes; the one-byte value below falls back to hex(4).
  tree.SetValue(key, u"Count", kRegDword, std::string("\x2a\x00\x00\x00", 4));
  // The 30 bytes wrap after 22 on the first line, because of the length of the "\"Wide\"=hex:"
  // prefix. The rest continue after "\\" on a line indented by two spaces.
  tree.SetValue(key, u"Wide", kRegBinary, std::string(30, '\x11'));
  tree.SetValue(key, u"Lines", kRegSz, RegStringData(u"a\r\nb"));             // a line break: hex
  tree.SetValue(key, u"NoNul", kRegSz, std::string("a\0", 2));     // no terminating NUL: hex
  tree.SetValue(key, u"Lone", kRegSz, RegStringData(u"\xD800"));               // lone surrogate: hex
  tree.SetValue(key, u"ShortDword", kRegDword, std::string("\x01", 1));
  // Kind 11 has no text form, so it is written as hex(b), in lowercase hex.
  tree.SetValue(key, u"Qword", 11, std::string(8, '\0'));
  EXPECT_EQ(WriteRegText(tree),
            "Windows Registry Editor Version 5.00\n"
            "\n[HKEY_CURRENT_USER\\Software]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Kelvo]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\n"
            "\"ExecPath\"=\"\\\"C:\\\\Kelvo\\\\\\\"\"\n"
            "@=\"default\"\n"
            "\"Count\"=dword:0000002a\n"
            "\"Wide\"=hex:11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,\\\n"
            "  11,11,11,11,11,11,11,11\n"
            "\"Lines\"=hex(1):61,00,0d,00,0a,00,62,00,00,00\n"
            "\"NoNul\"=hex(1):61,00\n"
            "\"Lone\"=hex(1):00,d8,00,00\n"
            "\"ShortDword\"=hex(4):01\n"
            "\"Qword\"=hex(b):00,00,00,00,00,00,00,00\n");
  // Even the values forced into hex forms read back byte for byte.
  EXPECT_EQ(RegSnapshot(ParseRegText(WriteRegText(tree))), RegSnapshot(tree));
}

// Key and value names compare without regard to case beyond ASCII: Latin accents, Greek, Cyrillic,
// and the pair ÿ (U+00FF) and Ÿ (U+0178), whose capital lies outside Latin-1.
TEST(RegFile, NamesMatchWithoutRegardToCase) {
  TRegTree tree;
  TRegTree::TKeyId key, found;
  ASSERT_TRUE(tree.CreateKey(u"Software\\Élan", key));
  ASSERT_TRUE(tree.FindKey(u"SOFTWARE\\éLAN", found));
  EXPECT_EQ(found, key);
  tree.SetValue(key, u"Ωmega Ёлка ÿ", kRegSz, "");
  EXPECT_NE(tree.FindValue(key, u"ωMEGA ёЛКА Ÿ"), nullptr);
  // Like the registry: no capital for the dotless i, nor for the sharp s.
  tree.SetValue(key, u"ı", kRegSz, "");
  // The dotless ı has no capital here, so it does not match "I".
  EXPECT_EQ(tree.FindValue(key, u"I"), nullptr);
  // Names that a .reg file cannot hold are refused.
  EXPECT_FALSE(tree.SetValue(key, u"two\nlines", kRegSz, ""));
  EXPECT_FALSE(tree.CreateKey(u"Software\\two\rlines", found));
}

}  // namespace
