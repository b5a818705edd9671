/*
 * Builds a module's path by adding its file name to the test program's folder.
 */
#include "support/built_modules.h"

#include "platform/path.h"

std::u16string BuiltModule(const std::u16string& file_name) { return ExtractFilePath(ProgramPath()) + file_name; }
