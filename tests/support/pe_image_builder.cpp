/*
 * Builds a resource-only PE image in memory: messages become string blocks of type 6, and raw data
 * becomes type 10 resources in one .rsrc section after 0x200 bytes of headers. Build first
 * computes every offset of the resource tree relative to the section start. It then writes the
 * headers, the tree and the data, and records in TPeImage the file offsets of the fields that
 * tests damage. Poke16 and Poke32 do all the little-endian writing.
 */
#include "support/pe_image_builder.h"

#include <variant>

namespace {

// Data entries hold kSectionRva plus a data offset, while tree offsets are relative to the section
// start, which lies at file offset kHeadersSize.
constexpr uint32_t kSectionRva = 0x1000;
constexpr size_t kHeadersSize = 0x200;

// Rounds up to a multiple: Align(161, 8) is 168, and Align(168, 8) stays 168.
size_t Align(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

struct TResource {
  uint16_t Type;
  std::variant<uint16_t, std::u16string> Name;
  std::string Data;
};

}  // namespace

// Writes the low byte first; at() throws std::out_of_range past the end of the string instead of
// growing it.
void Poke16(std::string& bytes, size_t at, uint16_t value) {
  bytes.at(at) = static_cast<char>(value & 0xFF);
  bytes.at(at + 1) = static_cast<char>(value >> 8);
}

void Poke32(std::string& bytes, size_t at, uint32_t value) {
  Poke16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
  Poke16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

TPeImageBuilder& TPeImageBuilder::Message(uint16_t number, std::u16string text) {
  // A repeated number replaces the earlier text.
  messages_[number] = std::move(text);
  return *this;
}

TPeImageBuilder& TPeImageBuilder::RawData(const std::u16string& name, std::string bytes) {
  // Only ASCII a to z are upper-cased, so "readme" and "README" share one key and the later bytes
  // win.
  std::u16string upper = name;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 32);
  raw_data_[upper] = std::move(bytes);
  return *this;
}

TPeImage TPeImageBuilder::Build() const {
  // Sixteen texts to a block, each a 16-bit length and its UTF-16 units.
  std::vector<TResource> resources;
  std::map<uint16_t, std::u16string[16]> blocks;
  for (const auto& [number, text] : messages_)
    blocks[static_cast<uint16_t>(number / 16 + 1)][number % 16] = text;
  for (const auto& [block, texts] : blocks) {
    std::string data;
    // All sixteen slots are written, an empty one as a lone zero length, so a block holding only
    // "Hi" is 16 × 2 + 4 = 36 bytes.
    for (const std::u16string& text : texts) {
      data.resize(data.size() + 2 + 2 * text.size());
      size_t at = data.size() - 2 - 2 * text.size();
      Poke16(data, at, static_cast<uint16_t>(text.size()));
      for (size_t i = 0; i < text.size(); ++i)
        Poke16(data, at + 2 + 2 * i, text[i]);
    }
    resources.push_back({6, block, data});
  }
  for (const auto& [name, data] : raw_data_)
    resources.push_back({10, name, data});

  // The tree: root, one name directory per type, one language directory per resource,
  // then data entries, name strings and the data itself.
  std::vector<uint16_t> types;
  // All string blocks are pushed before any raw data, so equal types are adjacent and comparing
  // with the last kept type lists each type once.
  for (const TResource& r : resources)
    if (types.empty() || types.back() != r.Type)
      types.push_back(r.Type);
  // A directory is a 16-byte header plus 8 bytes per entry; the root has one entry per type.
  size_t at = 16 + 8 * types.size();
  std::map<uint16_t, size_t> name_directory;
  for (uint16_t type : types) {
    name_directory[type] = at;
    size_t count = 0;
    for (const TResource& r : resources)
      count += r.Type == type;
    at += 16 + 8 * count;
  }
  size_t language_directories = at;
  // Each language directory holds one entry, so it takes 16 + 8 = 24 bytes; each data entry takes
  // 16.
  at += 24 * resources.size();
  size_t data_entries = at;
  at += 16 * resources.size();
  std::vector<size_t> name_strings(resources.size(), 0);
  for (size_t i = 0; i < resources.size(); ++i)
    if (auto* name = std::get_if<std::u16string>(&resources[i].Name)) {
      name_strings[i] = at;
      at = Align(at + 2 + 2 * name->size(), 4);
    }
  std::vector<size_t> data_at(resources.size());
  for (size_t i = 0; i < resources.size(); ++i) {
    at = Align(at, 8);
    data_at[i] = at;
    at += resources[i].Data.size();
  }
  // Example with message 20 "Hi" and raw "ABC" of 3 bytes: the root covers 0–32, the name
  // directories sit at 32 and 56, the language directories cover 80–128 and the data entries
  // 128–160. The name string covers 160–168, the block data 168–204 and the raw data starts at
  // 208. The layout therefore ends at 211, giving a 512-byte section; an empty builder still gets
  // 512.
  size_t section_size = Align(std::max<size_t>(at, 1), 0x200);

  TPeImage image;
  std::string& out = image.Bytes;
  out.assign(kHeadersSize + section_size, '\0');
  out[0] = 'M', out[1] = 'Z';
  Poke32(out, 0x3C, 0x40);
  out.replace(0x40, 4, std::string("PE\0\0", 4));
  size_t directories_at = pe32_plus_ ? 112 : 96;
  // The optional header's size is the offset of its data directories plus 16 directories of 8
  // bytes.
  uint16_t optional_size = static_cast<uint16_t>(directories_at + 16 * 8);
  Poke16(out, 0x44, pe32_plus_ ? 0x8664 : 0x014C);
  Poke16(out, 0x46, 1);
  Poke16(out, 0x54, optional_size);
  Poke16(out, 0x56, pe32_plus_ ? 0x2022 : 0x2102);  // an executable DLL image
  size_t opt = image.OptionalHeader = 0x58;
  Poke16(out, opt, pe32_plus_ ? 0x20B : 0x10B);
  Poke32(out, opt + 28 - (pe32_plus_ ? 4 : 0), 0x10000000);  // image base (low half in PE32+)
  Poke32(out, opt + 32, 0x1000);                            // section alignment
  Poke32(out, opt + 36, 0x200);                             // file alignment
  Poke16(out, opt + 40, 4);                                 // OS version 4.0
  Poke16(out, opt + 48, 4);                                 // subsystem version 4.0
  // The image size is the section's address plus its size rounded up to 0x1000.
  Poke32(out, opt + 56, static_cast<uint32_t>(kSectionRva + Align(section_size, 0x1000)));
  Poke32(out, opt + 60, kHeadersSize);
  Poke16(out, opt + 68, 2);  // GUI subsystem
  // The count of data directories sits in the 4 bytes just before them.
  Poke32(out, opt + directories_at - 4, 16);
  // The third data directory, 8 bytes in, points at the resource tree; its size is the unpadded
  // length at.
  Poke32(out, opt + directories_at + 16, kSectionRva);
  Poke32(out, opt + directories_at + 20, static_cast<uint32_t>(at));

  size_t section = image.SectionHeader = opt + optional_size;
  out.replace(section, 5, ".rsrc");
  // The virtual size is the used length and the raw size the 0x200-padded one; the raw data starts
  // right after the headers.
  Poke32(out, section + 8, static_cast<uint32_t>(at));
  Poke32(out, section + 12, kSectionRva);
  Poke32(out, section + 16, static_cast<uint32_t>(section_size));
  Poke32(out, section + 20, kHeadersSize);
  Poke32(out, section + 36, 0x40000040);  // initialised, readable data

  size_t root = image.Resources = kHeadersSize;
  // Only the two entry counts are written; the rest of each 16-byte header stays zero.
  auto directory = [&](size_t offset, size_t named, size_t numbered) {
    Poke16(out, root + offset + 12, static_cast<uint16_t>(named));
    Poke16(out, root + offset + 14, static_cast<uint16_t>(numbered));
  };
  directory(0, 0, types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    Poke32(out, root + 16 + 8 * t, types[t]);
    // The high bit marks an offset to a subdirectory.
    Poke32(out, root + 16 + 8 * t + 4, static_cast<uint32_t>(0x80000000u | name_directory[types[t]]));
    size_t named = 0, numbered = 0, slot = 0;
    for (size_t i = 0; i < resources.size(); ++i) {
      if (resources[i].Type != types[t])
        continue;
      size_t entry = root + name_directory[types[t]] + 16 + 8 * slot++;
      // Types are walked in order and resources within each type in order, so NameEntries[i],
      // LanguageEntries[i] and DataEntries[i] all belong to resources[i]. NameStrings gets entries
      // only for named resources.
      image.NameEntries.push_back(entry);
      if (auto* id = std::get_if<uint16_t>(&resources[i].Name)) {
        Poke32(out, entry, *id);
        ++numbered;
      } else {
        // For a named entry, the high bit marks an offset to its length-prefixed UTF-16 name.
        Poke32(out, entry, static_cast<uint32_t>(0x80000000u | name_strings[i]));
        ++named;
      }
      size_t language = language_directories + 24 * i;
      Poke32(out, entry + 4, static_cast<uint32_t>(0x80000000u | language));
    }
    directory(name_directory[types[t]], named, numbered);
  }
  for (size_t i = 0; i < resources.size(); ++i) {
    size_t language = language_directories + 24 * i;
    directory(language, 0, 1);
    Poke32(out, root + language + 16, 1033);
    // Without the high bit this entry is a leaf, pointing at the resource's data entry.
    Poke32(out, root + language + 20, static_cast<uint32_t>(data_entries + 16 * i));
    image.LanguageEntries.push_back(root + language + 16);
    size_t data = root + data_entries + 16 * i;
    // The data entry holds an address within the image, not an offset within the section.
    Poke32(out, data, static_cast<uint32_t>(kSectionRva + data_at[i]));
    Poke32(out, data + 4, static_cast<uint32_t>(resources[i].Data.size()));
    image.DataEntries.push_back(data);
    out.replace(root + data_at[i], resources[i].Data.size(), resources[i].Data);
    if (auto* name = std::get_if<std::u16string>(&resources[i].Name)) {
      Poke16(out, root + name_strings[i], static_cast<uint16_t>(name->size()));
      for (size_t k = 0; k < name->size(); ++k)
        Poke16(out, root + name_strings[i] + 2 + 2 * k, (*name)[k]);
      image.NameStrings.push_back(root + name_strings[i]);
    }
  }
  return image;
}
