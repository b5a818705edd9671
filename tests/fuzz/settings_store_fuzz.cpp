// Fuzz target: the settings store reading values from a hive whose lines the fuzzer
// writes (after a fixed header and the "\Updates" section), with every type code the
// store decodes: strings, integers of each width, floats, dates, booleans, short strings.
// A read answers true or false with ErrorMessage; it never crashes or writes past the
// variable it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "settings/database_registry.h"
#include "settings/variant.h"

namespace {

std::filesystem::path hive_file;

template <typename T>
void ReadAs(TDatabaseRegistry& store, const std::u16string& name, int32_t type) {
  T value{};
  store.ReadValueRegisterDFset(u"\\Updates", &value, name, type);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("update-fuzz-settings-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "kelvo");
  hive_file = home / "kelvo" / "registry.reg";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(hive_file, std::ios::binary | std::ios::trunc);
    out << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kelvo\\Updates]\r\n";
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TDatabaseRegistry store;
  for (const std::u16string name : {u"v", u"ExecPath"}) {
    ReadAs<std::u16string>(store, name, varString);
    ReadAs<int64_t>(store, name, varInt64);
    ReadAs<int32_t>(store, name, varInteger);
    ReadAs<uint32_t>(store, name, varLongWord);
    ReadAs<uint8_t>(store, name, varByte);
    ReadAs<uint8_t>(store, name, varBoolean);
    ReadAs<float>(store, name, varSingle);
    ReadAs<double>(store, name, varDouble);
    ReadAs<double>(store, name, varDate);
    unsigned char short_string[256] = {};
    store.ReadValueRegisterDFset(u"\\Updates", short_string, name, varShortString);
  }
  return 0;
}
