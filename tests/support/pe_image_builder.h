// Makes small resource-only PE files (language modules) in memory, with the offsets of the
// fields that tests damage.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TPeImage {
  std::string Bytes;
  // File offsets.
  size_t OptionalHeader = 0;
  size_t SectionHeader = 0;           // the one section's table entry
  size_t Resources = 0;               // the root of the resource tree
  std::vector<size_t> NameEntries;      // each resource's entry in its name directory
  std::vector<size_t> LanguageEntries;  // the entry of each resource's language directory
  std::vector<size_t> DataEntries;      // each resource's data entry
  std::vector<size_t> NameStrings;      // each resource name string (raw-data resources)
};

class TPeImageBuilder {
public:
  // PE32+ (x86-64) by default, PE32 (i386) on request.
  explicit TPeImageBuilder(bool pe32_plus = true) : pe32_plus_(pe32_plus) {}

  TPeImageBuilder& Message(uint16_t number, std::u16string text);
  // A raw-data resource; names are stored in upper case, as resource compilers do.
  TPeImageBuilder& RawData(const std::u16string& name, std::string bytes);

  // Resources in tree order: string blocks by number, then raw data by name.
  TPeImage Build() const;

private:
  bool pe32_plus_;
  std::map<uint16_t, std::u16string> messages_;
  std::map<std::u16string, std::string> raw_data_;
};

// Writes a 16- or 32-bit little-endian field into an image.
void Poke16(std::string& bytes, size_t at, uint16_t value);
void Poke32(std::string& bytes, size_t at, uint32_t value);
