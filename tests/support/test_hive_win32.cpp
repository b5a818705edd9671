/*
 * Replaces the product's settings in the current user's real registry with the keys of a .reg
 * text, and lists them back as text. Load parses the text, deletes every key under
 * HKEY_CURRENT_USER\Software whose folded name starts with the product prefix, then writes the
 * tree's keys and values. The destructor and MakeUnreadable delete the same keys, and Snapshot
 * writes the product key depth first. TState is empty: all state lives in the registry itself.
 */
#include "support/test_hive.h"

#include <windows.h>

#include "platform/handle_win32.h"

#include <stdexcept>
#include <vector>

#include "base/text.h"
#include "formats/reg_file.h"

namespace {

using TKey = TOwned<HKEY, RegCloseKey>;

// Every key below HKEY_CURRENT_USER\Software whose name begins with "Kelvo": the product
// key, and the neighbours that a settings path without its leading backslash names.
void DeleteProductKeys() {
  TKey software;
  // A failed open returns quietly: with no Software key there is nothing to delete.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, software.Out()) != ERROR_SUCCESS)
    return;
  // Names are collected first and deleted after the listing, because deleting during an
  // index-based enumeration would shift the indices and skip keys.
  std::vector<std::wstring> doomed;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // Reset on each pass because RegEnumKeyExW overwrites it with the name's length; 256 covers
    // the registry's 255-character key name limit plus the terminator.
    DWORD length = 256;
    if (RegEnumKeyExW(software.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    // The test is a prefix test on the folded name, so any neighbour that only starts with the
    // prefix goes too.
    std::u16string folded = FoldName(std::u16string(reinterpret_cast<char16_t*>(name), length));
    if (folded.rfind(u"KELVO", 0) == 0)
      doomed.emplace_back(name, length);
  }
  for (const std::wstring& key : doomed)
    RegDeleteTreeW(software.get(), key.c_str());
}

// Keys are imported in the tree's order, with each path relative to HKEY_CURRENT_USER.
void Import(const TRegTree& tree) {
  for (TRegTree::TKeyId id : tree.Keys()) {
    std::u16string path = tree.KeyPath(id);
    std::u16string folded = FoldName(path);
    // The root and Software are skipped only when they carry no values; if they do carry values,
    // the prefix check below throws.
    if ((folded.empty() || folded == u"SOFTWARE") && tree.Values(id).empty())
      continue;  // the keys above the product's
    // A key outside the product subtree throws, but keys imported before it stay in the registry.
    if (folded.rfind(u"SOFTWARE\\KELVO", 0) != 0)
      throw std::runtime_error("a test hive holds keys below HKEY_CURRENT_USER\\Software\\Kelvo* only");
    TKey key;
    // RegCreateKeyExW opens an existing key or creates it along with any missing parents, so a
    // child key may come before its parent.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(path.c_str()), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, key.Out(), nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("cannot create a key of the test hive: " + ToUtf8(path));
    for (const TRegValue* value : tree.Values(id)) {
      LONG rc = RegSetValueExW(key.get(), reinterpret_cast<const wchar_t*>(value->Name.c_str()), 0, value->Kind,
                               reinterpret_cast<const BYTE*>(value->Data.data()),
                               static_cast<DWORD>(value->Data.size()));
      if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot set a value of the test hive: " + ToUtf8(value->Name));
    }
  }
}

// Every key below `key` (named `path`) with its values, one line each, depth first.
void SnapshotKey(HKEY key, const std::wstring& path, std::string& snapshot) {
  // Each key gives a "[path]" line, followed by one "name|kind|data" line per value.
  snapshot += "[" + ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(path.c_str()))) + "]\n";
  // 16384 characters covers the registry's value-name limit; the same buffer also serves for
  // subkey names below.
  std::vector<wchar_t> name(16384);
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD name_length = static_cast<DWORD>(name.size()), kind = 0, size = static_cast<DWORD>(data.size());
    // Any result other than success, including the end of the list, stops the value listing.
    if (RegEnumValueW(key, i, name.data(), &name_length, nullptr, &kind, data.data(), &size) != ERROR_SUCCESS)
      break;
    // Data is copied as raw bytes, so a string value appears in its UTF-16 form, not converted to
    // UTF-8.
    snapshot += ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(name.data()), name_length)) + "|" +
                std::to_string(kind) + "|" + std::string(reinterpret_cast<const char*>(data.data()), size) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    DWORD name_length = 256;
    if (RegEnumKeyExW(key, i, name.data(), &name_length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    std::wstring child_name(name.data(), name_length);
    TKey child;
    // A child that cannot be opened for reading gets only its bare name and the "unreadable" mark,
    // and is not descended into.
    if (RegOpenKeyExW(key, child_name.c_str(), 0, KEY_READ, child.Out()) != ERROR_SUCCESS) {
      snapshot += "[" + ToUtf8(std::u16string(child_name.begin(), child_name.end())) + ": unreadable]\n";
      continue;
    }
    SnapshotKey(child.get(), path + L"\\" + child_name, snapshot);
  }
}

}  // namespace

struct TTestHive::TState {};

TTestHive::TTestHive(const std::string& reg_text) : state_(std::make_unique<TState>()) { Load(reg_text); }

TTestHive::~TTestHive() { DeleteProductKeys(); }

// Parsing comes first, so the old keys are deleted only once the text has become a tree.
void TTestHive::Load(const std::string& reg_text) {
  TRegTree tree = ParseRegText(reg_text);
  DeleteProductKeys();
  Import(tree);
}

std::string TTestHive::Snapshot() const {
  std::string snapshot;
  TKey product;
  // When the key cannot be opened, the literal text "no product key" takes the place of a
  // snapshot.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kelvo", 0, KEY_READ, product.Out()) != ERROR_SUCCESS)
    return "no product key";
  SnapshotKey(product.get(), L"Software\\Kelvo", snapshot);
  return snapshot;
}

void TTestHive::MakeUnreadable() { DeleteProductKeys(); }
