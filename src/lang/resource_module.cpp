/*
 * Keeps the program's resource module, the source of texts and window layouts, in an atomic shared
 * pointer that starts as the program's own module. SetResourceModule replaces it and also makes
 * the same module the active text source.
 */
#include "lang/resource_module.h"

#include <atomic>

#include "base/ascii_case.h"
#include "lang/form_updater_layout.h"

namespace {

class TProgramModule : public TResourceModule {
public:
  std::u16string Text(TMessageNumber number) const override { return BuiltInTexts().Text(number); }

  std::optional<std::string_view> RawData(std::u16string_view name) const override {
    // One layout is built in; any other name, compared without regard to ASCII case, has none.
    if (SameTextIgnoringAsciiCase(name, u"TFORMUPDATER"))
      return kFormUpdaterLayout;
    return std::nullopt;
  }
};

std::atomic<std::shared_ptr<const TResourceModule>>& Installed() {
  static std::atomic<std::shared_ptr<const TResourceModule>> installed{ProgramModule()};
  return installed;
}

}  // namespace

std::shared_ptr<const TResourceModule> ProgramModule() {
  // The static keeps the program module alive for the whole run, so installing a language module
  // never releases it.
  static const std::shared_ptr<const TResourceModule> program = std::make_shared<TProgramModule>();
  return program;
}

std::shared_ptr<const TResourceModule> CurrentResourceModule() { return Installed().load(); }

std::shared_ptr<const TResourceModule> SetResourceModule(std::shared_ptr<const TResourceModule> module) {
  if (!module)
    return nullptr;
  SetActiveTextSource(module);
  Installed().store(module);  // drops the earlier module
  return module;
}
