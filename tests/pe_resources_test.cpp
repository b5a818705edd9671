/*
 * Tests a reader of resources in PE modules. Its inputs are images built in memory with known
 * texts and a named layout, the built English module, every truncation of that module, and images
 * with one header or tree field overwritten. Each test opens the bytes with TPeResources::Open and
 * asks Find for a resource type with a name or a number. String tables come back as whole blocks,
 * which StringTableEntry splits into texts. What Find returns is checked with Within against the
 * bytes it was given, so results must be views into those bytes. The last test goes through
 * LoadResourceFile on files on disk instead.
 */
#include <gtest/gtest.h>

#include <functional>

#include "formats/pe_resources.h"
#include "platform/resource_file.h"
#include "support/built_modules.h"
#include "support/pe_image_builder.h"
#include "support/temp_dir.h"

namespace {

// The builder stores the name as TFormUpdater, while lookups use this upper-case form; names match
// without regard to case.
const std::u16string kLayout = u"TFORMUPDATER";
const std::string kLayoutText = "object FormUpdater: TFormUpdater\nend\n";

// The module holds three texts: two in block 4071 (slots 0 and 15), one of them empty, and a
// non-ASCII one in block 4074, slot 4. The damage cases below take the default PE32+ layout, and
// their header offsets are set for that format.
TPeImage SmallModule(bool pe32_plus = true) {
  return TPeImageBuilder(pe32_plus)
      .Message(65120, u"Added (source): ")
      .Message(65135, u"")
      .Message(65172, u"Win32® image")
      .RawData(u"TFormUpdater", kLayoutText)
      .Build();
}

// String tables hold sixteen texts per block, and block ids start at 1. For 65120: 65120 / 16 + 1
// = 4071 and 65120 % 16 = 0, so the text is block 4071, slot 0. A missing block gives nullopt,
// while a present block with an unused slot gives an empty text.
std::optional<std::u16string> Message(const TPeResources& module, uint16_t number) {
  auto block = module.Find(kRtString, static_cast<uint16_t>(number / 16 + 1));
  return block ? StringTableEntry(*block, number % 16) : std::nullopt;
}

// This compares addresses, not contents. A found part passes only if it lies in the very buffer
// handed to Open, so a read past a cut copy's end shows up here.
bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

TEST(PeResources, FindsTextsAndLayoutsInPe32AndPe32Plus) {
  for (bool pe32_plus : {true, false}) {
    SCOPED_TRACE(pe32_plus ? "PE32+" : "PE32");
    TPeImage image = SmallModule(pe32_plus);
    auto module = TPeResources::Open(image.Bytes);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Find(kRtRcdata, kLayout), kLayoutText);
    // Finding the layout by a mixed-case spelling shows that names are compared without regard to
    // case.
    EXPECT_EQ(module->Find(kRtRcdata, u"tFormUpdater"), kLayoutText) << "names match without regard to case";
    EXPECT_FALSE(module->Find(kRtRcdata, u"TFORMOTHER"));
    // Id 1 under the same type is asked for by number, which is a separate lookup from lookup by
    // name.
    EXPECT_FALSE(module->Find(kRtRcdata, uint16_t{1}));
    // The layout's name under the string type finds nothing, so the type is part of the match.
    EXPECT_FALSE(module->Find(kRtString, kLayout));
    EXPECT_EQ(Message(*module, 65120), u"Added (source): ");
    EXPECT_EQ(Message(*module, 65172), u"Win32® image");
    EXPECT_EQ(Message(*module, 65135), u"");
    // 65121 is block 4071, slot 1, which lies between the two texts stored in that block.
    EXPECT_EQ(Message(*module, 65121), u"") << "an unused number of a present block is empty";
    // 65000 falls in block 4063, and SmallModule adds nothing there.
    EXPECT_EQ(Message(*module, 65000), std::nullopt) << "a block the module does not have";
  }
}

TEST(PeResources, ReadsTheBuiltEnglishModule) {
  std::string bytes = ReadBytes(ToFsPath(BuiltModule(u"update.ENU")));
  auto module = TPeResources::Open(bytes);
  ASSERT_TRUE(module);
  auto layout = module->Find(kRtRcdata, kLayout);
  ASSERT_TRUE(layout);
  // The first 33 bytes are the layout's first line, including its newline.
  EXPECT_EQ(layout->substr(0, 33), "object FormUpdater: TFormUpdater\n");
  EXPECT_EQ(Message(*module, 65172),
            u"The .exe file is invalid (non-Microsoft Win32® .exe or error in .exe image).");
  EXPECT_EQ(Message(*module, 65126), u"Error in \"LoadFilesToReplace\" -> ");
}

// Each entry is a 16-bit little-endian count of UTF-16 units, followed by the units in
// little-endian order.
TEST(PeResources, StringTableEntriesStayInsideTheirBlock) {
  std::string block;
  auto entry = [&](const std::u16string& text) {
    // Only the low byte of the length is written and the high byte is zero, so this helper suits
    // texts shorter than 256 units.
    block += static_cast<char>(text.size()), block += '\0';
    for (char16_t c : text)
      block += static_cast<char>(c & 0xFF), block += static_cast<char>(c >> 8);
  };
  entry(u"first");
  entry(u"");
  entry(u"third");
  EXPECT_EQ(StringTableEntry(block, 0), u"first");
  EXPECT_EQ(StringTableEntry(block, 1), u"");
  EXPECT_EQ(StringTableEntry(block, 2), u"third");
  EXPECT_EQ(StringTableEntry(block, 3), std::nullopt) << "past the block's end";
  EXPECT_EQ(StringTableEntry(block, 16), std::nullopt) << "a block holds sixteen entries";
  // Dropping the last byte cuts the third entry's final unit, so that entry is refused rather than
  // read short.
  EXPECT_EQ(StringTableEntry(block.substr(0, block.size() - 1), 2), std::nullopt) << "a cut entry";
  // This makes the first entry claim 255 units, which is 510 bytes, far beyond the block's end.
  block[0] = '\xFF';
  EXPECT_EQ(StringTableEntry(block, 0), std::nullopt) << "a length beyond the block";
}

TEST(PeResources, EveryCutOfTheModuleStaysInBounds) {
  std::string whole = ReadBytes(ToFsPath(BuiltModule(u"update.ENU")));
  // Every prefix from zero bytes up to one byte short of the whole module is tried; prefixes that
  // Open refuses are skipped.
  for (size_t length = 0; length < whole.size(); ++length) {
    // A copy of exactly that length, so that the sanitizer sees any read past its end.
    std::string cut = whole.substr(0, length);
    auto module = TPeResources::Open(cut);
    if (!module)
      continue;
    if (auto layout = module->Find(kRtRcdata, kLayout)) {
      EXPECT_TRUE(Within(*layout, cut)) << length;
    }
    // Blocks 4071 to 4075 cover messages 65120 to 65199.
    for (uint16_t block = 4071; block <= 4075; ++block)
      if (auto found = module->Find(kRtString, block)) {
        EXPECT_TRUE(Within(*found, cut)) << length;
        // The results are discarded. These calls only walk every slot of the cut block, so that
        // the sanitizer can catch a read out of bounds.
        for (unsigned i = 0; i < 16; ++i)
          StringTableEntry(*found, i);
      }
  }
}

// Each case records whether Open accepts the damaged image, and whether the layout and the text
// 65120 are still found.
TEST(PeResources, DamagedHeadersAndTreesAreRefusedOrFindNothing) {
  struct Case {
    const char* what;
    std::function<void(TPeImage&)> damage;
    bool opens;
    bool layout_found;
    bool texts_found;
  } cases[] = {
      {"no damage", [](TPeImage&) {}, true, true, true},
      {"no MZ", [](TPeImage& i) { i.Bytes[0] = 'X'; }, false, false, false},
      {"PE header beyond the file", [](TPeImage& i) { Poke32(i.Bytes, 0x3C, 0xFFFFFFF0); }, false, false, false},
      {"unknown optional header", [](TPeImage& i) { Poke16(i.Bytes, i.OptionalHeader, 0x107); }, false, false, false},
      {"directory count beyond the header",
       [](TPeImage& i) { Poke32(i.Bytes, i.OptionalHeader + 108, 0xFFFFFFFF); }, false, false, false},
      {"section table beyond the file", [](TPeImage& i) { Poke16(i.Bytes, 0x46, 0xFFFF); }, false, false, false},
      {"optional header beyond the file", [](TPeImage& i) { Poke16(i.Bytes, 0x54, 0xFFFF); }, false, false, false},
      {"no resource directory", [](TPeImage& i) { Poke32(i.Bytes, i.OptionalHeader + 128, 0); }, true, false, false},
      {"resource directory outside every section",
       [](TPeImage& i) { Poke32(i.Bytes, i.OptionalHeader + 128, 0x7FFFF000); }, true, false, false},
      {"section data beyond the file", [](TPeImage& i) { Poke32(i.Bytes, i.SectionHeader + 20, 0xFFFFFE00); }, true,
       false, false},
      {"section larger than the file", [](TPeImage& i) { Poke32(i.Bytes, i.SectionHeader + 16, 0xFFFFFFFF); }, true,
       false, false},
      {"root entry counts beyond the section",
       [](TPeImage& i) {
         // Resources points at the root directory table. Its counts of named and numbered entries
         // sit at offsets 12 and 14, and its eight-byte entries follow from offset 16. So +20 and
         // +28 below are the data fields of the first and second type entries, and the outcomes
         // show that the first leads to the texts and the second to the layout.
         Poke16(i.Bytes, i.Resources + 12, 0xFFFF);
         Poke16(i.Bytes, i.Resources + 14, 0xFFFF);
       },
       true, false, false},
      {"type entry leads back to the root", [](TPeImage& i) { Poke32(i.Bytes, i.Resources + 20, 0x80000000); }, true,
       true, false},
      {"subdirectory beyond the section", [](TPeImage& i) { Poke32(i.Bytes, i.Resources + 28, 0xFFFFFFF0); }, true,
       false, true},
      {"language entry leads back to the root",
       [](TPeImage& i) { Poke32(i.Bytes, i.LanguageEntries.back() + 4, 0x80000000); }, true, false, true},
      {"data outside every section", [](TPeImage& i) { Poke32(i.Bytes, i.DataEntries.back(), 0x7FFFFFF0); }, true,
       false, true},
      {"data size past the section", [](TPeImage& i) { Poke32(i.Bytes, i.DataEntries.back() + 4, 0xFFFFFFFF); },
       true, false, true},
      {"data entry beyond the section",
       [](TPeImage& i) { Poke32(i.Bytes, i.LanguageEntries.back() + 4, 0x7FFFFFFF); }, true, false, true},
      {"name string beyond the section",
       [](TPeImage& i) { Poke32(i.Bytes, i.NameEntries.back(), 0xFFFFFFFF); }, true, false, true},
      {"name string length past the section", [](TPeImage& i) { Poke16(i.Bytes, i.NameStrings.back(), 0xFFFF); },
       true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh image, so no case sees another's damage.
    TPeImage image = SmallModule();
    c.damage(image);
    auto module = TPeResources::Open(image.Bytes);
    // If this fails, the case stops here instead of looking into a module that should not have
    // opened.
    ASSERT_EQ(module.has_value(), c.opens);
    if (!module)
      continue;
    auto layout = module->Find(kRtRcdata, kLayout);
    EXPECT_EQ(layout.has_value(), c.layout_found);
    if (layout) {
      EXPECT_EQ(*layout, kLayoutText);
    }
    EXPECT_EQ(Message(*module, 65120).has_value(), c.texts_found);
  }
}

// The system's loader (Win32) or ours (POSIX) on files on disk.
TEST(ResourceFile, LoadsModulesAndPassesOverWhatIsNoModule) {
  TTempDir dir;
  // A PE32 image is written to disk here, while the damage table above used PE32+.
  TPeImage good = SmallModule(false);
  WriteBytes(dir.path() / "good.ENU", good.Bytes);
  auto module = LoadResourceFile(dir.File(u"good.ENU"));
  ASSERT_TRUE(module);
  EXPECT_EQ(module->Find(kRtRcdata, u"TFORMUPDATER"), kLayoutText);
  auto block = module->Find(kRtString, uint16_t{65120 / 16 + 1});
  ASSERT_TRUE(block);
  EXPECT_EQ(StringTableEntry(*block, 65120 % 16), u"Added (source): ");

  TPeImage oversized = SmallModule();
  // The layout's data entry is given a size of 0x00100000 bytes, far more than the file holds.
  Poke32(oversized.Bytes, oversized.DataEntries.back() + 4, 0x00100000);
  WriteBytes(dir.path() / "oversized.ENU", oversized.Bytes);
  auto damaged = LoadResourceFile(dir.File(u"oversized.ENU"));
  // Refusing the file and opening it without finding the layout both pass.
  if (damaged) {
    EXPECT_FALSE(damaged->Find(kRtRcdata, u"TFORMUPDATER")) << "a resource reaching past the file";
  }

  // A folder bearing a module's name must be refused just like a missing file.
  std::filesystem::create_directory(dir.path() / "folder.ENU");
  EXPECT_FALSE(LoadResourceFile(dir.File(u"missing.ENU")));
  EXPECT_FALSE(LoadResourceFile(dir.File(u"folder.ENU")));
  // The system's loader checks little more than the signatures; what it takes finds nothing.
  WriteBytes(dir.path() / "text.ENU", "object FormUpdater: TFormUpdater\nend\n");
  WriteBytes(dir.path() / "empty.ENU", "");
  WriteBytes(dir.path() / "cut.ENU", good.Bytes.substr(0, 0x50));
  for (const char16_t* name : {u"text.ENU", u"empty.ENU", u"cut.ENU"}) {
    auto loaded = LoadResourceFile(dir.File(name));
    EXPECT_TRUE(!loaded || !loaded->Find(kRtRcdata, u"TFORMUPDATER")) << ToFsPath(dir.File(name)).string();
  }
}
