// TDatabaseRegistry: typed values under HKEY_CURRENT_USER\Software\Kelvo, in the encoding
// shared with the main application.
#pragma once

#include <cstdint>
#include <string>

#include "base/exception.h"

// Every failure the store raises.
class EReadWriteRegister : public Exception {
public:
  using Exception::Exception;
};

class TVariant;  // the tagged value: settings/variant.h

class TDatabaseRegistry {
public:
  TDatabaseRegistry();   // Create
  ~TDatabaseRegistry();  // Destroy
  TDatabaseRegistry(const TDatabaseRegistry&) = delete;
  TDatabaseRegistry& operator=(const TDatabaseRegistry&) = delete;

  // Reads one value, taking the variable's current content as the default. `Value`
  // has the form TypeVar names (a std::u16string for 256, an int64_t for 20, ...).
  bool ReadValueRegisterDFset(const std::u16string& PathVar, void* Value, const std::u16string& IDString,
                              int32_t TypeVar);
  // The two forms the updater uses: text (256) and 64-bit integer (20).
  bool ReadValueRegisterDFset(const std::u16string& PathVar, std::u16string& Value,
                              const std::u16string& IDString, int32_t TypeVar);
  bool ReadValueRegisterDFset(const std::u16string& PathVar, int64_t& Value, const std::u16string& IDString,
                              int32_t TypeVar);

  bool ReadValueRegister(const std::u16string& Path, const std::u16string& IDString, void* Value,
                         const TVariant& Default, int32_t TypeVar);
  void WriteCFGtoRegister(const std::u16string& Path, const TVariant& Value, const std::u16string& IDString);
  void DeleteKey(const std::u16string& Path);
  bool SWKeyExists();
  bool SubKeyexists(const std::u16string& SubKey);

  std::u16string ErrorMessage;

private:
  void ReadValueCore(const std::u16string& Path, const std::u16string& IDString, int32_t ReadCode,
                     const TVariant& Default, TVariant& Output);
  class THive* Reg;  // the per-user hive (platform/hive.h); owned
};
