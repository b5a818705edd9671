// Applying window layouts from the resource module to windows that already exist.
#pragma once

#include <string_view>

#include "lang/layout_target.h"
#include "lang/resource_module.h"

// Reads the layout resource `name` of `module` (nullptr: the program itself) into
// `instance` through TAsInheritedReader, then calls its Loaded. False when the module has
// no such resource; a layout that cannot be read or applied throws EReadError.
bool ReadComponentResource(std::u16string_view name, const TResourceModule* module, TLayoutForm& instance);

// Applies to `instance` the layout of each class of its chain below `root_ancestor`,
// ancestors first, from the current resource module. True when at least one was read.
bool ReloadInheritedComponent(TLayoutForm& instance, std::u16string_view root_ancestor);

// Re-reads every open window from the current resource module (UI thread).
void ReloadForms();
