// The current user's registry hive (HKEY_CURRENT_USER) as the settings store uses it: at
// most one open key at a time, typed values, key tests and deletion. Windows: the
// registry through advapi32. POSIX: a .reg file under the user's configuration folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/reg_file.h"

// A settings file that cannot be read as a hive, and the line where reading stopped.
struct THiveDamage {
  std::u16string File;
  size_t Line;  // counted from 1
};

// Key paths are absolute below the root, with a leading backslash ("\Software\Kelvo").
// Key and value names match without regard to letter case. Failures answer false or
// nothing; no operation throws.
class THive {
public:
  // The root with all access rights; nothing is flushed when a key is closed.
  THive();
  // Closes a key that is still open.
  ~THive();
  THive(const THive&) = delete;
  THive& operator=(const THive&) = delete;

  // Opens an existing key as the current key (closing the previous one).
  bool OpenKey(const std::u16string& key);
  // Opens a key as the current key, creating every missing key along the path.
  bool CreateKey(const std::u16string& key);
  void CloseKey();

  // Whether the current key holds a value of that name, whatever its kind.
  bool ValueExists(const std::u16string& name);
  // A value of the current key: its kind and its data as stored.
  std::optional<TRegValue> ReadValue(const std::u16string& name);
  // A REG_SZ or REG_EXPAND_SZ value of the current key, taken literally up to its first
  // NUL; nothing for a value of any other kind.
  std::optional<std::u16string> ReadString(const std::u16string& name);
  // A REG_BINARY value of exactly 8 bytes.
  std::optional<std::string> ReadBinary8(const std::u16string& name);

  // Stores REG_SZ (the text and one NUL), replacing a value of any kind.
  bool WriteString(const std::u16string& name, const std::u16string& text);
  // Stores REG_BINARY.
  bool WriteBinary(const std::u16string& name, const std::string& bytes);

  // Whether the key can be opened for reading; leaves the current key as it was.
  bool KeyExists(const std::u16string& key);
  // Deletes the key with everything below it; the outcome is not reported.
  void DeleteKey(const std::u16string& key);

  // Why every read finds nothing: the settings file and the line at which it cannot be
  // read as a hive. Nothing when it reads, and always nothing for the registry.
  std::optional<THiveDamage> Damage();

private:
  bool WriteValue(const std::u16string& name, uint32_t kind, const std::string& data);

  struct TState;
  std::unique_ptr<TState> state_;
};
