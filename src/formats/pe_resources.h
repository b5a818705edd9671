// Bounds-checked reader of the resources of a PE file (a language module) held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Resource types of the modules we read.
constexpr uint16_t kRtString = 6;
constexpr uint16_t kRtRcdata = 10;

// A resource type or name: a number, or a text matched without regard to ASCII case
// (as the system's FindResourceW does).
using TResourceName = std::variant<uint16_t, std::u16string>;

// Every read is checked against the image's bounds, and the resource tree is walked to its
// fixed depth of three (type, name, language), so a damaged or hostile file can neither
// read outside the bytes nor send a lookup round in circles.
class TPeResources {
public:
  // Nothing when `image` is no PE file: headers missing, truncated or out of bounds.
  // The view must outlive the reader.
  static std::optional<TPeResources> Open(std::string_view image);

  // The bytes of a resource (its first language), or nothing when the module holds no
  // such resource or the entry that leads to it is damaged.
  std::optional<std::string_view> Find(const TResourceName& type, const TResourceName& name) const;

private:
  TPeResources() = default;
  // The file's bytes from a virtual address to the end of its section's stored data.
  std::optional<std::string_view> SectionFrom(uint32_t rva) const;
  std::optional<std::string_view> AtRva(uint32_t rva, uint32_t size) const;
  std::optional<uint32_t> FindEntry(uint32_t directory, const TResourceName& name, bool want_directory) const;
  std::optional<uint32_t> FirstEntry(uint32_t directory, bool want_directory) const;
  bool NameMatches(uint32_t name_field, const TResourceName& name) const;

  std::string_view image_;
  std::string_view sections_;  // the section table
  std::string_view resources_; // the resource section from the resource directory's start
};

// Entry `index` (0..15) of a string-table block: each entry is a 16-bit length and that
// many UTF-16 units. Nothing when the block is too short for it; an empty entry is an
// absent message.
std::optional<std::u16string> StringTableEntry(std::string_view block, unsigned index);
