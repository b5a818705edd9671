// One entry line of the release manifest turned into its source and destination paths.
#pragma once

#include <string>
#include <string_view>

// The folders an entry is joined to.
struct TEntryFolders {
  std::u16string Path;      // where the sources are looked for
  std::u16string Exe_Path;  // the install folder: destination of a plain entry
  std::u16string Kelvo64;   // destination folder of "{KELVO64}" entries; may be empty
  std::u16string Ascom;     // destination folder of "{ASCOM}" entries; may be empty
};

enum class TEntryOutcome {
  Resolved,       // Source and Destination are formed
  Unresolved,     // a placeholder whose folder is empty (Source holds the placeholder),
                  // or no source name at all
  OutsideFolder,  // a ".." segment or a ':' would reach outside the folder
};

struct TManifestEntry {
  TEntryOutcome Outcome = TEntryOutcome::Resolved;
  std::u16string SourceName;   // the name looked for in Path
  std::u16string Source;       // Path + SourceName
  std::u16string Destination;  // empty unless resolved
};

// Resolves a trimmed, non-blank line of a section: its double quotes are removed first.
TManifestEntry ResolveEntry(std::u16string_view line, const TEntryFolders& folders);

// True when a text joined to a folder would leave it: a ".." segment (either separator)
// or a ':' (drive or stream syntax).
bool ReachesOutsideFolder(std::u16string_view joined);

// True when taking the "64@" out of the "64@." at `marker` turns a name of `destination`
// into "..": "64@..\x" would otherwise be installed as "..\x", outside its folder.
bool MarkerRemovalReachesOutside(std::u16string_view destination, size_t marker);
