#include "support/test_hive.h"

#include <stdexcept>

#include "support/temp_dir.h"

std::string HiveFixture(const std::string& file_name) {
  std::filesystem::path path = std::filesystem::path(UPDATE_FIXTURES_DIR) / "hive" / file_name;
  if (!std::filesystem::exists(path))
    throw std::runtime_error("no such fixture: " + path.string());
  return ReadBytes(path);
}
