/*
 * Gives each test its own folder under the system temp directory and removes it afterwards unless
 * the test failed. The folder name is built from the running gtest suite and test name, a
 * steady-clock stamp and a process-wide counter. Also holds the byte-file helpers and the
 * conversion from the core's UTF-16 paths.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/path.h"

namespace fs = std::filesystem;

TTempDir::TTempDir() {
  // The atomic counter keeps folders apart when two are made within one clock tick, even from
  // different threads.
  static std::atomic<int> counter{0};
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the name is "update".
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "update";
  // Every character other than a letter, digit or '.' becomes '_', so "Read/Case.Big/0" turns into
  // "Read_Case.Big_0".
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.')
      c = '_';
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() /
          ("update-test-" + name + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TTempDir::~TTempDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  if (info && info->result()->Failed()) {
    std::fprintf(stderr, "kept the failed test's folder: %s\n", path_.string().c_str());
    return;
  }
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::u16string TTempDir::Folder() const {
  std::u16string folder = path_.u16string();
  // A separator is added only when the path does not already end with one.
  if (folder.empty() || !IsPathSeparator(folder.back()))
    folder += PathSeparator();
  return folder;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

fs::path ToFsPath(const std::u16string& path) { return fs::path(NativePath(path)); }
