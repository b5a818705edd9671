/*
 * Reads the updater's settings through TDatabaseRegistry, presetting each output to the setting's
 * default so that a value that is not read leaves the default in place.
 */
#include "settings/updater_settings.h"

#include "platform/path.h"
#include "settings/database_registry.h"

bool ReadSetting(TDatabaseRegistry& store, const TUpdaterSetting& setting, std::u16string& value) {
  value = setting.TextDefault;
  return store.ReadValueRegisterDFset(setting.Path, value, setting.Name, setting.TypeVar);
}

bool ReadFolderSetting(TDatabaseRegistry& store, const TUpdaterSetting& setting, std::u16string& value) {
  if (ReadSetting(store, setting, value) && value.size() <= kLongestPath)
    return true;
  value = setting.TextDefault;
  return false;
}

int64_t ReadExpectedSize(TDatabaseRegistry& store, const std::u16string& bare_file_name) {
  int64_t size = kFileSize.IntegerDefault;
  // The result is ignored: when nothing is read, size keeps the -1 from kFileSize.
  store.ReadValueRegisterDFset(kFileSize.Path, size, bare_file_name, kFileSize.TypeVar);
  return size;
}
