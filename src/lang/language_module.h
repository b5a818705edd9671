// The switch to a language module: its file beside the updater, loaded as plain data and
// installed as the source of the program's texts and window layouts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lang/resource_module.h"
#include "platform/locale.h"

using TLanguageId = uint16_t;

// The files tried for a language, in order: the updater's path with the extension of its
// file name replaced by the abbreviated language name, then by the name's first two
// characters; a file name without extension gets "." and the name appended. Folders are
// never touched: C:\My.Tools\update gives C:\My.Tools\update.ENU. Nothing when the
// abbreviation is empty.
std::vector<std::u16string> LanguageModuleFileNames(std::u16string_view own_path, std::u16string_view abbreviation);

// The module file at `path` as a resource module, or nullptr when it cannot be loaded.
// Message numbers it lacks give the empty text.
std::shared_ptr<const TResourceModule> LoadResourceModule(const std::u16string& path);

// Finds, loads and installs the language module of `locale` beside the updater at
// `own_path`, then re-reads every open window from it. Returns the installed module, or
// nullptr when no file could be loaded (nothing changes then). A layout of the module that
// cannot be applied throws EReadError, after the module has been installed.
std::shared_ptr<const TResourceModule> LoadLanguageModuleFor(const std::u16string& own_path, TLocaleId locale);

// The same beside the running program. The 16-bit form widens a language identifier to a
// locale; pass it typed, LoadLanguageModule(TLanguageId{1033}), as a plain integer
// literal would fit both forms.
std::shared_ptr<const TResourceModule> LoadLanguageModule(TLocaleId locale);
std::shared_ptr<const TResourceModule> LoadLanguageModule(TLanguageId language);
