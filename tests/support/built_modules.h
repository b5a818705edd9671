// Where the language modules built with the programs are: beside the test program.
#pragma once

#include <string>

// The path of the built module of that file name ("update.ENU").
std::u16string BuiltModule(const std::u16string& file_name);
