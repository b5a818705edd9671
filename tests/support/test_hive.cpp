/*
 * Reads .reg fixtures from the fixture folder set at build time, throwing when the named file is
 * absent. Also turns a registry tree into comparable text lines.
 */
#include "support/test_hive.h"

#include <cstdio>
#include <stdexcept>

#include "base/text.h"

#include "support/temp_dir.h"

std::string HiveFixture(const std::string& file_name) {
  std::filesystem::path path = std::filesystem::path(UPDATE_FIXTURES_DIR) / "hive" / file_name;
  if (!std::filesystem::exists(path))
    throw std::runtime_error("no such fixture: " + path.string());
  return ReadBytes(path);
}

std::vector<std::string> RegSnapshot(const TRegTree& tree) {
  std::vector<std::string> lines;
  for (TRegTree::TKeyId key : tree.Keys()) {
    lines.push_back("[" + ToUtf8(tree.KeyPath(key)) + "]");
    for (const TRegValue* value : tree.Values(key)) {
      std::string hex;
      for (unsigned char b : value->Data) {
        char pair[3];
        // Each byte becomes two lowercase hex digits, so a value "Name" of kind 1 with bytes 0x41
        // 0x00 gives the line "Name|1|4100".
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
      }
      lines.push_back(ToUtf8(value->Name) + "|" + std::to_string(value->Kind) + "|" + hex);
    }
  }
  return lines;
}
