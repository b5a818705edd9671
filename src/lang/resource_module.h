// Where texts and window layouts are read from: the program itself, or the language
// module installed last.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "lang/messages.h"

class TResourceModule : public TTextSource {
public:
  // The raw-data resource of that name (a window layout, named after the window's class
  // without regard to letter case), valid while the module lives; nothing when the
  // module has none.
  virtual std::optional<std::string_view> RawData(std::u16string_view name) const = 0;
};

// The program itself: the built-in French texts and layouts.
std::shared_ptr<const TResourceModule> ProgramModule();

// The program's resource module now: itself until a language module is installed.
std::shared_ptr<const TResourceModule> CurrentResourceModule();

// Makes `module` the program's resource module and the source of every later message
// lookup (UI thread). The earlier language module is released; a lookup that another
// thread is making in it at that moment keeps it until the lookup returns. Returns
// `module`; nullptr changes nothing and returns nullptr.
std::shared_ptr<const TResourceModule> SetResourceModule(std::shared_ptr<const TResourceModule> module);
