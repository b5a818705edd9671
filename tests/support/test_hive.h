// Makes the current user's settings hold exactly what a .reg text says, for one test:
// on POSIX the hive file under a temporary XDG_CONFIG_HOME, on Windows the key
// HKEY_CURRENT_USER\Software\Kelvo (replaced, and removed again afterwards).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/reg_file.h"

class TTestHive {
public:
  // `reg_text`: UTF-8 text in the .reg format ("Windows Registry Editor Version 5.00", ...).
  explicit TTestHive(const std::string& reg_text);
  ~TTestHive();
  TTestHive(const TTestHive&) = delete;
  TTestHive& operator=(const TTestHive&) = delete;

  // Replaces the hive's content with another .reg text.
  void Load(const std::string& reg_text);

  // Everything the product's settings hold now, as text: equal snapshots mean an
  // unchanged hive. POSIX: the names in the hive's folder and the hive file's bytes;
  // Windows: every key and value below HKEY_CURRENT_USER\Software\Kelvo.
  std::string Snapshot() const;

  // From now on the settings cannot be read: on POSIX a folder stands in the hive file's
  // place, on Windows the product's keys are gone.
  void MakeUnreadable();

private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// The text of a .reg fixture from tests/fixtures/hive.
std::string HiveFixture(const std::string& file_name);

// Every live key and value of a tree, "[key path]" then "name|kind|hex data" lines, in
// order: equal snapshots mean byte-exact equal values.
std::vector<std::string> RegSnapshot(const TRegTree& tree);
