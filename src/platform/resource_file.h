// A language module file loaded as plain data, for its resources; none of its code runs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/pe_resources.h"

class TResourceFile {
public:
  virtual ~TResourceFile() = default;
  // The bytes of a resource, valid while the file is loaded; nothing when the module
  // holds no such resource or its entry is damaged. Safe from any thread.
  virtual std::optional<std::string_view> Find(const TResourceName& type, const TResourceName& name) const = 0;
};

// The module file at `path`, or nullptr when it cannot be loaded as one (missing,
// unreadable, no PE file). Win32: LoadLibraryExW as a data file; POSIX: our own reader.
// Released with the returned object.
std::unique_ptr<TResourceFile> LoadResourceFile(const std::u16string& path);
