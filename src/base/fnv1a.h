// FNV-1a, 64 bits: a small, well-known digest for hash tables and for object names.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr uint64_t kFnv1aBasis = 14695981039346656037ull;

// Mixes one unit, a byte or a whole UTF-16 unit, into the digest.
constexpr uint64_t Fnv1aMix(uint64_t digest, uint32_t unit) {
  return (digest ^ unit) * 1099511628211ull;
}

// The digest of UTF-16 text, one whole unit at a time.
constexpr uint64_t Fnv1a64(std::u16string_view units) {
  uint64_t digest = kFnv1aBasis;
  for (char16_t unit : units)
    digest = Fnv1aMix(digest, unit);
  return digest;
}
