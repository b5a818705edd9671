#include "lang/component_resource.h"

#include "lang/component_reader.h"

bool ReadComponentResource(std::u16string_view name, const TResourceModule* module, TLayoutForm& instance) {
  std::shared_ptr<const TResourceModule> program;
  if (!module) {
    program = ProgramModule();
    module = program.get();
  }
  std::optional<std::string_view> layout = module->RawData(name);
  if (!layout)
    return false;
  TAsInheritedReader reader(*layout);
  reader.ReadRootComponent(instance);
  instance.Loaded();
  return true;
}

bool ReloadInheritedComponent(TLayoutForm& instance, std::u16string_view root_ancestor) {
  std::vector<std::u16string> chain = instance.ClassChain();
  size_t stop = 0;
  while (stop < chain.size() && chain[stop] != u"TComponent" && chain[stop] != root_ancestor)
    ++stop;
  // Every class of the program is defined by the program itself, so each layout comes
  // from the program's resource module; it is held for the whole reading.
  std::shared_ptr<const TResourceModule> module = CurrentResourceModule();
  bool read = false;
  for (size_t i = stop; i-- > 0;)
    read = ReadComponentResource(chain[i], module.get(), instance) || read;
  return read;
}

void ReloadForms() {
  size_t count = OpenForms().size();
  // A window closed by a handler during the reading is not visited.
  for (size_t i = 0; i < count && i < OpenForms().size(); ++i)
    ReloadInheritedComponent(*OpenForms()[i], u"TForm");
}
