// The .reg text form of a registry hive (HKEY_CURRENT_USER): parsing it into a tree of
// keys and typed values, and writing the tree back with every value's data byte-exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/exception.h"

// Value kinds, numbered as the registry numbers them.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

// The registry's own limits, which also bound what a hostile file can make us build.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxKeyDepth = 512;

// A text that cannot be read as a .reg file; the message names the line.
class ERegFileError : public Exception {
public:
  ERegFileError(std::u16string message, size_t line) : Exception(std::move(message)), Line(line) {}
  size_t Line;  // counted from 1
};

struct TRegValue {
  std::u16string Name;
  uint32_t Kind = kRegNone;
  std::string Data;  // as the registry holds it: strings are UTF-16LE with their NUL
};

// Keys and values; names match without regard to letter case and keep the case they
// were created with. Key paths are relative to the root, their names separated by '\'
// (empty names, as in "a\\b" or a trailing '\', are skipped as the registry does).
class TRegTree {
public:
  using TKeyId = uint32_t;
  static constexpr TKeyId kRoot = 0;

  TRegTree();

  // The key at `path`, or false.
  bool FindKey(std::u16string_view path, TKeyId& key) const;
  // The key at `path`, creating what is missing; false when a name or the depth is
  // beyond the registry's limits or a name cannot be written to a .reg file.
  bool CreateKey(std::u16string_view path, TKeyId& key);
  // Deletes a key with everything below it (not the root).
  void DeleteKey(TKeyId key);

  const TRegValue* FindValue(TKeyId key, std::u16string_view name) const;
  // False when the name is beyond the limits or cannot be written to a .reg file.
  bool SetValue(TKeyId key, std::u16string_view name, uint32_t kind, std::string data);
  void DeleteValue(TKeyId key, std::u16string_view name);

  // Live keys in creation order (parents before children), root first.
  std::vector<TKeyId> Keys() const;
  // The key's path below the root ("" for the root).
  std::u16string KeyPath(TKeyId key) const;
  // The key's live values in creation order.
  std::vector<const TRegValue*> Values(TKeyId key) const;

private:
  struct TKey {
    std::u16string Name;
    TKeyId Parent = kRoot;
    bool Alive = true;
    std::vector<TKeyId> Children;
    std::vector<TRegValue> Values;
    std::vector<bool> ValueAlive;
  };
  // Names are found without a copy of each one: the hash of the owner key and the
  // folded name leads to candidates, whose own names are then compared. A hive holds a
  // value for every file a release downloads.
  struct TNameSlot {
    TKeyId Owner;
    uint32_t Index;  // the key's id, or the value's position among its key's values
  };
  using TNameIndex = std::unordered_multimap<uint64_t, TNameSlot>;

  TNameIndex::const_iterator FindKeySlot(TKeyId parent, std::u16string_view name) const;
  TNameIndex::const_iterator FindValueSlot(TKeyId key, std::u16string_view name) const;

  std::vector<TKey> keys_;
  TNameIndex key_index_;
  TNameIndex value_index_;
};

// REG_SZ data: the text in UTF-16LE and one NUL.
std::string RegStringData(std::u16string_view text);
// The UTF-16 units of value data, NULs included (an odd last byte is dropped).
std::u16string RegDataUnits(std::string_view data);

// Folds a key or value name for comparison without regard to letter case (ASCII and the
// letters of the Latin, Greek and Cyrillic blocks, as the registry does).
std::u16string FoldName(std::u16string_view name);

// Parses "Windows Registry Editor Version 5.00" text in UTF-8 whose sections all lie
// under HKEY_CURRENT_USER. "[-key]" and "name"=- delete, as an import does. Throws
// ERegFileError.
TRegTree ParseRegText(std::string_view text);

// The tree as .reg text: one section per key, strings quoted where that keeps them
// exact, every other value as hex bytes of its kind.
std::string WriteRegText(const TRegTree& tree);
