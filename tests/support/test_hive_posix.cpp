/*
 * Points XDG_CONFIG_HOME at a fresh mkdtemp folder for the object's lifetime and keeps the hive as
 * kelvo/registry.reg inside it. The destructor restores or unsets the variable and removes the
 * folder. Snapshot lists the kelvo folder's entries sorted by name.
 */
#include "support/test_hive.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

struct TTestHive::TState {
  // An empty optional means the variable was unset, which the destructor tells apart from an empty
  // value.
  std::optional<std::string> PreviousConfigHome;
  fs::path Folder;
};

TTestHive::TTestHive(const std::string& reg_text) : state_(std::make_unique<TState>()) {
  if (const char* previous = std::getenv("XDG_CONFIG_HOME"))
    state_->PreviousConfigHome = previous;
  std::string folder = (fs::temp_directory_path() / "update-hive-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer.
  if (!mkdtemp(folder.data()))
    throw std::runtime_error("cannot make a folder for the test hive");
  state_->Folder = folder;
  // The 1 makes setenv overwrite any value already set.
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  Load(reg_text);
}

TTestHive::~TTestHive() {
  if (state_->PreviousConfigHome)
    setenv("XDG_CONFIG_HOME", state_->PreviousConfigHome->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::error_code ignored;
  fs::remove_all(state_->Folder, ignored);
}

void TTestHive::Load(const std::string& reg_text) {
  fs::path kelvo = state_->Folder / "kelvo";
  fs::create_directories(kelvo);
  // A new file by rename, as a writer would leave it, so an open store sees the change.
  WriteBytes(kelvo / "registry.reg.new", reg_text);
  fs::rename(kelvo / "registry.reg.new", kelvo / "registry.reg");
}

std::string TTestHive::Snapshot() const {
  std::map<std::string, std::string> entries;  // sorted by name
  for (const auto& entry : fs::directory_iterator(state_->Folder / "kelvo")) {
    std::string& text = entries[entry.path().filename().string()];
    // An entry that is not a regular file, such as the folder MakeUnreadable leaves, shows as "not
    // a file"; a file gives a line like "registry.reg file: " followed by its bytes.
    text = entry.is_regular_file() ? "file: " + ReadBytes(entry.path()) : "not a file";
  }
  std::string snapshot;
  for (const auto& [name, text] : entries)
    snapshot += name + " " + text + "\n";
  return snapshot;
}

void TTestHive::MakeUnreadable() {
  fs::path file = state_->Folder / "kelvo" / "registry.reg";
  // The file is removed and a folder of the same name made, so opening registry.reg as a file
  // fails.
  fs::remove(file);
  fs::create_directory(file);
}
