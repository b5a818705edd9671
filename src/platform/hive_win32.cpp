// The hive as the Windows registry: HKEY_CURRENT_USER through advapi32.
#include "platform/hive.h"

#include <windows.h>

#include <vector>

#include "platform/handle_win32.h"

namespace {

// An open registry key, closed when the object goes (never flushed: lazy writing).
using TKey = TOwned<HKEY, RegCloseKey>;

// char16_t and wchar_t are both 16-bit on Windows, so the text passes unconverted; for a temporary
// such as Wide(Relative(key)), the pointer lives until the call ends.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// The registry takes paths relative to the root: the leading backslash goes.
std::u16string Relative(const std::u16string& key) {
  // Only one leading backslash goes: "\Software\X" becomes "Software\X", and an empty key stays
  // empty.
  return !key.empty() && key.front() == u'\\' ? key.substr(1) : key;
}

using TRegDeleteKeyExW = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// The lookup runs once, on the first call; the function it finds is then called with no view flags
// and a zero reserved argument.
LONG DeleteOneKey(HKEY parent, const wchar_t* name) {
  // RegDeleteKeyExW is missing before Vista; RegDeleteKeyW does the same there.
  static const auto delete_ex = reinterpret_cast<TRegDeleteKeyExW>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "RegDeleteKeyExW")));
  return delete_ex ? delete_ex(parent, name, 0, 0) : RegDeleteKeyW(parent, name);
}

// Deletes the subkeys depth first, from the last enumerated to the first, then the key.
void DeleteTree(HKEY parent, const std::wstring& name) {
  TKey key;
  // When the key cannot be opened, its subkeys are not walked, but the delete at the end is still
  // tried.
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, key.Out()) == ERROR_SUCCESS) {
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      // All names are gathered before any delete, so the indexes stay valid during enumeration.
      std::vector<std::wstring> names;
      for (DWORD i = 0; i < count; ++i) {
        // Room for the longest subkey name plus its terminating zero; the length comes back
        // without the zero, so "Alpha" gives 5 in a buffer of 6.
        std::wstring child(longest + 1, L'\0');
        DWORD length = longest + 1;
        if (RegEnumKeyExW(key.get(), i, child.data(), &length, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
          names.push_back(child.substr(0, length));
      }
      for (auto it = names.rbegin(); it != names.rend(); ++it)
        DeleteTree(key.get(), *it);
    }
  }
  // This leaves no handle to the key open here when its parent deletes it.
  key.Reset();
  DeleteOneKey(parent, name.c_str());
}

}  // namespace

struct THive::TState {
  TKey Current;
};

// Current starts empty, so the value calls fail until OpenKey or CreateKey succeeds.
THive::THive() : state_(std::make_unique<TState>()) {}

THive::~THive() = default;

bool THive::OpenKey(const std::u16string& key) {
  return RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Relative(key)), 0, KEY_ALL_ACCESS, state_->Current.Out()) ==
         ERROR_SUCCESS;
}

// Opens the key when it exists, or else creates it along with any missing keys above it; as a
// non-volatile key it outlasts a restart.
bool THive::CreateKey(const std::u16string& key) {
  return RegCreateKeyExW(HKEY_CURRENT_USER, Wide(Relative(key)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, state_->Current.Out(), nullptr) == ERROR_SUCCESS;
}

void THive::CloseKey() { state_->Current.Reset(); }

bool THive::ValueExists(const std::u16string& name) {
  return state_->Current && RegQueryValueExW(state_->Current.get(), Wide(name), nullptr, nullptr, nullptr,
                                             nullptr) == ERROR_SUCCESS;
}

std::optional<TRegValue> THive::ReadValue(const std::u16string& name) {
  if (!state_->Current)
    return std::nullopt;
  TRegValue value{name, 0, {}};
  DWORD kind = 0, size = 0;
  LONG rc = RegQueryValueExW(state_->Current.get(), Wide(name), nullptr, &kind, nullptr, &size);
  // The value may grow between the two calls: ask again with the size it reports.
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    // If the value is reported as 12 bytes but has grown to 20 by the second call, that call
    // returns ERROR_MORE_DATA with a size of 20 and the loop runs again.
    value.Data.resize(size);
    rc = RegQueryValueExW(state_->Current.get(), Wide(name), nullptr, &kind,
                          reinterpret_cast<BYTE*>(value.Data.data()), &size);
    if (rc == ERROR_SUCCESS) {
      // The data is cut to the bytes actually written.
      value.Data.resize(size);
      value.Kind = kind;
      return value;
    }
  }
  // Any other result, such as a missing value, gives nothing.
  return std::nullopt;
}

bool THive::WriteValue(const std::u16string& name, uint32_t kind, const std::string& data) {
  return state_->Current &&
         RegSetValueExW(state_->Current.get(), Wide(name), 0, kind, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// The probe is read-only, kept apart from Current, and closed on return.
bool THive::KeyExists(const std::u16string& key) {
  TKey probe;
  return RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Relative(key)), 0, KEY_READ, probe.Out()) == ERROR_SUCCESS;
}

void THive::DeleteKey(const std::u16string& key) {
  std::u16string relative = Relative(key);
  DeleteTree(HKEY_CURRENT_USER, std::wstring(relative.begin(), relative.end()));
}

// The registry never reports damage here.
std::optional<THiveDamage> THive::Damage() { return std::nullopt; }
