// The values the updater reads, with their settings path, type code and default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TUpdaterSetting {
  const char16_t* Path;
  const char16_t* Name;  // empty for the sizes: the entry's bare file name is the name
  int32_t TypeVar;
  const char16_t* TextDefault;  // for type 256
  int64_t IntegerDefault;       // for type 20
};

inline constexpr TUpdaterSetting kExecPath{u"\\Updates", u"ExecPath", 256, u"", 0};
inline constexpr TUpdaterSetting kFilesPath{u"\\Updates", u"FilesPath", 256, u"", 0};
inline constexpr TUpdaterSetting kKelvo64ExePath{u"\\Updates", u"kelvo64_exepath", 256, u"", 0};
inline constexpr TUpdaterSetting kAscomExePath{u"\\Updates", u"ASCOM_exepath", 256, u"", 0};
inline constexpr TUpdaterSetting kFileSize{u"\\Updates\\files", u"", 20, u"", -1};
inline constexpr TUpdaterSetting kLangSelected{u"\\Lang", u"Lang_selected", 256, u"", 0};

// Where the 64-bit edition installs itself when it has not recorded its folder, and its
// main program there.
inline constexpr std::u16string_view kDefaultKelvo64Folder = u"C:\\Program Files\\Kelvo_v11\\";
inline const std::u16string kDefaultKelvo64Exe = std::u16string(kDefaultKelvo64Folder) + u"kelvo.exe";

class TDatabaseRegistry;

// Presets `value` to the setting's default and reads it through ReadValueRegisterDFset;
// true when the stored value was read.
bool ReadSetting(TDatabaseRegistry& store, const TUpdaterSetting& setting, std::u16string& value);

// ReadSetting for a folder: a value longer than any path cannot be one, and is refused
// as if it were not stored (the default is kept, false is returned).
bool ReadFolderSetting(TDatabaseRegistry& store, const TUpdaterSetting& setting, std::u16string& value);

// The recorded size of a downloaded file under "\Updates\files"; -1 when none is read.
int64_t ReadExpectedSize(TDatabaseRegistry& store, const std::u16string& bare_file_name);
