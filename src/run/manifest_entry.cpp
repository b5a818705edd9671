/*
 * Turns one manifest entry into its source and destination paths, and checks that joined names
 * stay inside their folder. A "{KELVO64}" or "{ASCOM}" prefix picks that configured folder and
 * takes the destination's bare name as the source name; a plain entry is joined to the install
 * folder. The joined part and the source name are then checked with ReachesOutsideFolder, and a
 * refused entry loses its destination.
 */
#include "run/manifest_entry.h"

#include "platform/path.h"
#include "run/manifest_lines.h"

namespace {

// Where the manifest's rules name a backslash, POSIX also takes its own separator.
bool IsBackslash(char16_t c) { return c == u'\\' || c == PathSeparator(); }

bool StartsWithBackslash(std::u16string_view text) { return !text.empty() && IsBackslash(text.front()); }
bool EndsWithBackslash(std::u16string_view text) { return !text.empty() && IsBackslash(text.back()); }

std::u16string_view WithoutLeadingBackslash(std::u16string_view text) {
  return StartsWithBackslash(text) ? text.substr(1) : text;
}

}  // namespace

bool ReachesOutsideFolder(std::u16string_view joined) {
  if (joined.find(u':') != std::u16string_view::npos)
    return true;
  // Windows also takes '/' as a separator, so both count on every platform.
  size_t start = 0;
  // start may reach size() itself, so an empty last segment is still visited. For "a/..", the
  // segments "a" then ".." are checked, and the second returns true.
  while (start <= joined.size()) {
    size_t end = start;
    while (end < joined.size() && !IsPathSeparator(joined[end]))
      ++end;
    if (joined.substr(start, end - start) == u"..")
      return true;
    start = end + 1;
  }
  return false;
}

bool MarkerRemovalReachesOutside(std::u16string_view destination, size_t marker) {
  // The three characters "64@" are cut out; start and end then widen from marker to the separators
  // around it. For example, "dir\64@..\x" with marker 4 becomes "dir\..\x", whose name from 4 to 6
  // is "..".
  std::u16string removed = std::u16string(destination.substr(0, marker)) + std::u16string(destination.substr(marker + 3));
  // Only the name that held the marker changes.
  size_t start = marker, end = marker;
  while (start > 0 && !IsPathSeparator(removed[start - 1]))
    --start;
  while (end < removed.size() && !IsPathSeparator(removed[end]))
    ++end;
  return std::u16string_view(removed).substr(start, end - start) == u"..";
}

TManifestEntry ResolveEntry(std::u16string_view line, const TEntryFolders& folders) {
  std::u16string unquoted(line);
  std::erase(unquoted, u'"');
  const std::u16string entry = TrimText(unquoted);

  TManifestEntry result;
  result.SourceName = entry;
  std::u16string_view joined = entry;  // the part of the entry that is joined to a folder
  std::u16string_view marker;
  const std::u16string* folder = nullptr;
  if (entry.starts_with(u"{KELVO64}"))
    marker = u"{KELVO64}", folder = &folders.Kelvo64;
  else if (entry.starts_with(u"{ASCOM}"))
    marker = u"{ASCOM}", folder = &folders.Ascom;

  if (folder) {
    joined.remove_prefix(marker.size());
    if (folder->empty()) {
      result.Outcome = TEntryOutcome::Unresolved;
    } else {
      result.Destination = *folder + std::u16string(joined);
      result.SourceName = BareFileName(result.Destination);
    }
  } else {
    if (StartsWithBackslash(joined) && EndsWithBackslash(folders.Path))
      joined.remove_prefix(1);
    result.Destination = folders.Exe_Path + std::u16string(joined);
  }
  // Only one leading separator is dropped, since Path is prepended to the source name as it
  // stands.
  result.SourceName = std::u16string(WithoutLeadingBackslash(result.SourceName));
  result.Source = folders.Path + result.SourceName;

  if (ReachesOutsideFolder(joined) || ReachesOutsideFolder(result.SourceName))
    result.Outcome = TEntryOutcome::OutsideFolder;
  else if (result.SourceName.empty())
    result.Outcome = TEntryOutcome::Unresolved;
  // A refused entry keeps Source for its log line but has no Destination, so nothing is installed
  // from it.
  if (result.Outcome != TEntryOutcome::Resolved)
    result.Destination.clear();
  return result;
}
