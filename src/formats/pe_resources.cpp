/*
 * Reads resources out of a PE image held in memory without reading past its bytes. Open checks the
 * DOS and PE headers, finds the section table and the resource data directory, and keeps views of
 * the image, the section table and the resource tree. Find then walks the tree's three levels
 * (type, name, first language) and resolves the data entry's RVA through the section table.
 * StringTableEntry picks one message out of a string-table block that Find returned.
 */
#include "formats/pe_resources.h"

#include "base/ascii_case.h"

namespace {

// In a directory entry's name field the high bit marks an offset to a name string; in its target
// field, an offset to a subdirectory rather than to a data entry.
constexpr uint32_t kHighBit = 0x80000000u;

// Offsets are 64-bit so that no sum of two 32-bit fields wraps on a 32-bit build.
std::optional<uint16_t> U16(std::string_view bytes, uint64_t at) {
  // Testing at against the size first keeps size - at from wrapping; the two bytes are read low
  // byte first.
  if (at > bytes.size() || bytes.size() - at < 2)
    return std::nullopt;
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::optional<uint32_t> U32(std::string_view bytes, uint64_t at) {
  // Little-endian: the low half at at, the high half two bytes on.
  auto low = U16(bytes, at), high = U16(bytes, at + 2);
  if (!low || !high)
    return std::nullopt;
  return static_cast<uint32_t>(*low) | static_cast<uint32_t>(*high) << 16;
}

std::optional<std::string_view> Slice(std::string_view bytes, uint64_t at, uint64_t size) {
  // Same order of tests as U16, so a slice reaching even one byte past the end is refused.
  if (at > bytes.size() || bytes.size() - at < size)
    return std::nullopt;
  return bytes.substr(at, size);
}

}  // namespace

std::optional<TPeResources> TPeResources::Open(std::string_view image) {
  // The DOS header's "MZ", then the 32-bit offset at 0x3C that must point at "PE\0\0".
  if (image.substr(0, 2) != "MZ")
    return std::nullopt;
  auto pe = U32(image, 0x3C);
  auto signature = pe ? Slice(image, *pe, 4) : std::nullopt;
  if (!signature || *signature != std::string_view("PE\0\0", 4))
    return std::nullopt;
  // The file header follows the signature: section count at +2, optional-header size at +16, and
  // the optional header itself 20 bytes on, opening with its magic.
  uint64_t file_header = uint64_t{*pe} + 4;
  auto section_count = U16(image, file_header + 2);
  auto optional_size = U16(image, file_header + 16);
  uint64_t optional = file_header + 20;
  auto magic = U16(image, optional);
  if (!section_count || !optional_size || !magic)
    return std::nullopt;
  // The data directories sit at different places in PE32 and PE32+.
  uint64_t directories;
  if (*magic == 0x10B)
    directories = 96;
  else if (*magic == 0x20B)
    directories = 112;
  else
    return std::nullopt;
  // The directory count sits in the four bytes just before the directories. The declared
  // directories must fit inside the optional header's stated size, and that header inside the
  // image, which makes the later unchecked read of the resource entry sound.
  auto directory_count = U32(image, optional + directories - 4);
  if (!directory_count || directories + uint64_t{8} * *directory_count > *optional_size ||
      !Slice(image, optional, *optional_size))
    return std::nullopt;

  TPeResources reader;
  reader.image_ = image;
  // Section headers follow the optional header, 40 bytes each; the whole table must fit, so
  // SectionFrom can dereference its reads.
  auto sections = Slice(image, optional + *optional_size, uint64_t{40} * *section_count);
  if (!sections)
    return std::nullopt;
  reader.sections_ = *sections;

  // A module without resources is still a module; its lookups find nothing.
  if (*directory_count <= 2)
    return reader;
  // The resource directory is entry 2 at eight bytes per entry, so its RVA lies 16 bytes into the
  // directories; a zero RVA means there is none.
  uint32_t rva = *U32(image, optional + directories + 16);
  if (rva == 0)
    return reader;
  // Tree offsets are relative to the directory's start and may reach to its section's end.
  if (auto view = reader.SectionFrom(rva))
    reader.resources_ = *view;
  // An RVA outside every section leaves resources_ empty, which Find treats as a module without
  // resources.
  return reader;
}

std::optional<std::string_view> TPeResources::SectionFrom(uint32_t rva) const {
  // Each 40-byte header gives the virtual address at +12, the raw size at +16 and the raw file
  // offset at +20; the first section holding the RVA wins.
  for (size_t at = 0; at < sections_.size(); at += 40) {
    uint32_t va = *U32(sections_, at + 12);
    uint32_t raw_size = *U32(sections_, at + 16);
    uint32_t raw_offset = *U32(sections_, at + 20);
    // Written as a difference so that va + raw_size cannot wrap. Example: va 0x2000, raw size
    // 0x400 at file offset 0x600 and rva 0x2010 give the 0x3F0 bytes from offset 0x610. A slice
    // that overruns the image gives nothing, and no later section is tried.
    if (rva >= va && rva - va < raw_size)
      return Slice(image_, uint64_t{raw_offset} + (rva - va), raw_size - (rva - va));
  }
  return std::nullopt;
}

std::optional<std::string_view> TPeResources::AtRva(uint32_t rva, uint32_t size) const {
  // A resource longer than what remains of its section is refused, not cut short.
  auto rest = SectionFrom(rva);
  if (!rest || rest->size() < size)
    return std::nullopt;
  return rest->substr(0, size);
}

bool TPeResources::NameMatches(uint32_t name_field, const TResourceName& name) const {
  // A number matches only an entry whose high bit is clear and whose field equals it; a text
  // matches only a name entry.
  if (const uint16_t* id = std::get_if<uint16_t>(&name))
    return !(name_field & kHighBit) && name_field == *id;
  if (!(name_field & kHighBit))
    return false;
  const std::u16string& wanted = std::get<std::u16string>(name);
  // Name strings live at that offset in the resource tree as a 16-bit unit count followed by the
  // units; a differing count ends the test before any unit is read.
  uint64_t at = name_field & ~kHighBit;
  auto length = U16(resources_, at);
  if (!length || *length != wanted.size())
    return false;
  auto bytes = Slice(resources_, at + 2, size_t{2} * *length);
  if (!bytes)
    return false;
  std::u16string stored(*length, u'\0');
  for (size_t i = 0; i < stored.size(); ++i)
    stored[i] = static_cast<char16_t>(*U16(*bytes, 2 * i));
  return SameTextIgnoringAsciiCase(stored, wanted);
}

// The offset a matching entry of `directory` leads to, when it leads to the wanted kind:
// a subdirectory on the first two levels, a data entry on the last.
std::optional<uint32_t> TPeResources::FindEntry(uint32_t directory, const TResourceName& name,
                                                bool want_directory) const {
  // A directory has a 16-byte header with its counts of named and numbered entries at +12 and +14;
  // its 8-byte entries follow.
  auto named = U16(resources_, uint64_t{directory} + 12);
  auto numbered = U16(resources_, uint64_t{directory} + 14);
  if (!named || !numbered)
    return std::nullopt;
  unsigned count = unsigned{*named} + *numbered;
  // A table that does not fit is damaged as a whole, not read up to where it breaks.
  if (!Slice(resources_, uint64_t{directory} + 16, uint64_t{8} * count))
    return std::nullopt;
  // The first entry whose name matches decides: if it leads to the wrong kind the lookup fails
  // rather than trying later entries. The U32 reads cannot fail after the slice check above.
  for (unsigned i = 0; i < count; ++i) {
    uint64_t entry = uint64_t{directory} + 16 + uint64_t{8} * i;
    uint32_t name_field = *U32(resources_, entry);
    uint32_t target = *U32(resources_, entry + 4);
    if (!NameMatches(name_field, name))
      continue;
    if (bool(target & kHighBit) != want_directory)
      return std::nullopt;
    return target & ~kHighBit;
  }
  return std::nullopt;
}

std::optional<uint32_t> TPeResources::FirstEntry(uint32_t directory, bool want_directory) const {
  // Reads the first entry's target at +20 (the header plus that entry's name field), so the
  // language chosen is whichever the table lists first; an empty table gives nothing.
  auto named = U16(resources_, uint64_t{directory} + 12);
  auto numbered = U16(resources_, uint64_t{directory} + 14);
  auto target = U32(resources_, uint64_t{directory} + 20);
  if (!named || !numbered || *named + *numbered == 0 || !target || bool(*target & kHighBit) != want_directory)
    return std::nullopt;
  return *target & ~kHighBit;
}

std::optional<std::string_view> TPeResources::Find(const TResourceName& type, const TResourceName& name) const {
  if (resources_.empty())
    return std::nullopt;
  // Walks from the tree's root at offset 0 in exactly three fixed steps, so no offset in the file
  // can make the walk loop.
  auto names = FindEntry(0, type, true);
  auto languages = names ? FindEntry(*names, name, true) : std::nullopt;
  auto data = languages ? FirstEntry(*languages, false) : std::nullopt;
  if (!data)
    return std::nullopt;
  // A data entry holds the data's RVA and size; the RVA points into the image through the
  // sections, not into the resource tree.
  auto rva = U32(resources_, *data);
  auto size = U32(resources_, uint64_t{*data} + 4);
  if (!rva || !size)
    return std::nullopt;
  return AtRva(*rva, *size);
}

std::optional<std::u16string> StringTableEntry(std::string_view block, unsigned index) {
  // A block holds 16 entries, so indexes past 15 are refused before any walking.
  if (index > 15)
    return std::nullopt;
  size_t at = 0;
  for (unsigned i = 0;; ++i) {
    auto length = U16(block, at);
    // U16 having succeeded, at + 2 fits in the block, so the subtraction cannot wrap. Earlier
    // entries are skipped by their lengths: with lengths 0 and 3 before it, entry 2 starts at 0 +
    // 2 + (2 + 6) = 10.
    if (!length || block.size() - at - 2 < size_t{2} * *length)
      return std::nullopt;
    if (i == index) {
      std::u16string text(*length, u'\0');
      for (size_t k = 0; k < *length; ++k)
        text[k] = static_cast<char16_t>(*U16(block, at + 2 + 2 * k));
      return text;
    }
    at += 2 + size_t{2} * *length;
  }
}
