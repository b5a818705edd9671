/*
 * Tests ResolveEntry, which turns one manifest line into a source path under the download folder
 * and a destination path under the application folder, or under a folder chosen by a placeholder
 * at the start of the line. Each result carries an outcome: resolved, unresolved, or refused for
 * reaching outside its folder. ExpectEntries resolves each line against a set of four folders and
 * compares outcome, source and destination. The cases fix how quotes, leading backslashes,
 * placeholders and dot segments are handled on each side.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "platform/path.h"
#include "run/manifest_entry.h"

namespace {

// In order: the download folder, the application folder, and the folders for the two placeholders.
// Each placeholder ends up under its own folder, as the cases show.
const TEntryFolders kFolders{u"C:\\Dl\\", u"C:\\App\\", u"C:\\K64\\", u"C:\\Drv\\"};

struct TEntryCase {
  const char16_t* line;
  TEntryOutcome outcome;
  const char16_t* source;       // Source; also checked for refused entries
  const char16_t* destination;  // empty unless resolved
};

// All three fields are checked for every line, and each failure prints the line that caused it.
void ExpectEntries(const TEntryFolders& folders, std::initializer_list<TEntryCase> cases) {
  for (const TEntryCase& c : cases) {
    TManifestEntry entry = ResolveEntry(c.line, folders);
    EXPECT_EQ(entry.Outcome, c.outcome) << ToUtf8(c.line);
    EXPECT_EQ(entry.Source, c.source) << ToUtf8(c.line);
    EXPECT_EQ(entry.Destination, c.destination) << ToUtf8(c.line);
  }
}

constexpr auto kResolved = TEntryOutcome::Resolved;
constexpr auto kUnresolved = TEntryOutcome::Unresolved;
constexpr auto kOutside = TEntryOutcome::OutsideFolder;

}  // namespace

// Quotes are removed wherever they stand, so plu"gins\chart.dll"" resolves like the unquoted name,
// and spaces just inside quotes are trimmed. One leading backslash is dropped; a second one stays,
// giving a doubled backslash in both paths.
TEST(ResolveEntry, PlainEntriesKeepTheirSubfoldersOnBothSides) {
  ExpectEntries(kFolders, {
      {u"kelvo.exe", kResolved, u"C:\\Dl\\kelvo.exe", u"C:\\App\\kelvo.exe"},
      {u"plugins\\chart.dll", kResolved, u"C:\\Dl\\plugins\\chart.dll", u"C:\\App\\plugins\\chart.dll"},
      {u"\"plugins\\chart.dll\"", kResolved, u"C:\\Dl\\plugins\\chart.dll", u"C:\\App\\plugins\\chart.dll"},
      {u"plu\"gins\\chart.dll\"\"", kResolved, u"C:\\Dl\\plugins\\chart.dll", u"C:\\App\\plugins\\chart.dll"},
      {u"\" kelvo.exe \"", kResolved, u"C:\\Dl\\kelvo.exe", u"C:\\App\\kelvo.exe"},
      {u"\\kelvo.exe", kResolved, u"C:\\Dl\\kelvo.exe", u"C:\\App\\kelvo.exe"},
      {u"\\\\kelvo.exe", kResolved, u"C:\\Dl\\\\kelvo.exe", u"C:\\App\\\\kelvo.exe"},
      {u"kelvo64@.exe", kResolved, u"C:\\Dl\\kelvo64@.exe", u"C:\\App\\kelvo64@.exe"},
      // Placeholders count only at the start and in this letter case.
      {u"{kelvo64}kelvo.exe", kResolved, u"C:\\Dl\\{kelvo64}kelvo.exe", u"C:\\App\\{kelvo64}kelvo.exe"},
      {u"sub\\{KELVO64}x.dll", kResolved, u"C:\\Dl\\sub\\{KELVO64}x.dll", u"C:\\App\\sub\\{KELVO64}x.dll"},
      {u"{Ascom}a.dll", kResolved, u"C:\\Dl\\{Ascom}a.dll", u"C:\\App\\{Ascom}a.dll"},
      // Dots that are no parent segment.
      {u"...", kResolved, u"C:\\Dl\\...", u"C:\\App\\..."},
      {u"a..b\\..c", kResolved, u"C:\\Dl\\a..b\\..c", u"C:\\App\\a..b\\..c"},
  });
}

// A placeholder entry's source takes only the final name ("bin\k.dll" gives "C:\Dl\k.dll"). The
// destination keeps the subfolder under the placeholder's folder, and a backslash right after the
// placeholder is kept, giving "C:\K64\\k.dll".
TEST(ResolveEntry, PlaceholderEntriesTakeTheirSourceByItsBareName) {
  ExpectEntries(kFolders, {
      {u"{KELVO64}kelvo64@.exe", kResolved, u"C:\\Dl\\kelvo64@.exe", u"C:\\K64\\kelvo64@.exe"},
      {u"{KELVO64}bin\\k.dll", kResolved, u"C:\\Dl\\k.dll", u"C:\\K64\\bin\\k.dll"},
      {u"{KELVO64}\\k.dll", kResolved, u"C:\\Dl\\k.dll", u"C:\\K64\\\\k.dll"},
      {u"{ASCOM}focuser.dll", kResolved, u"C:\\Dl\\focuser.dll", u"C:\\Drv\\focuser.dll"},
      {u"\"{ASCOM}drivers\\focuser.dll\"", kResolved, u"C:\\Dl\\focuser.dll", u"C:\\Drv\\drivers\\focuser.dll"},
  });
  // The rest is joined unchanged, also to a folder without its final backslash.
  ExpectEntries({u"C:\\Dl\\", u"C:\\App\\", u"C:\\K64", u""},
                {{u"{KELVO64}x.dll", kResolved, u"C:\\Dl\\K64x.dll", u"C:\\K64x.dll"}});
}

// With the placeholder's folder empty, the entry stays unresolved and its source treats the
// placeholder as plain text. A plain entry still resolves against the application folder.
TEST(ResolveEntry, AnEmptyFolderOrAnEmptyNameLeavesTheEntryUnresolved) {
  ExpectEntries({u"C:\\Dl\\", u"C:\\App\\", u"", u""}, {
      {u"{KELVO64}kelvo.exe", kUnresolved, u"C:\\Dl\\{KELVO64}kelvo.exe", u""},
      {u"{ASCOM}focuser.dll", kUnresolved, u"C:\\Dl\\{ASCOM}focuser.dll", u""},
      {u"kelvo.exe", kResolved, u"C:\\Dl\\kelvo.exe", u"C:\\App\\kelvo.exe"},
  });
  // An empty name, whether from empty quotes, a path ending in a backslash or a lone backslash,
  // leaves the source as the bare download folder and no destination.
  ExpectEntries(kFolders, {
      {u"\"\"", kUnresolved, u"C:\\Dl\\", u""},
      {u"{KELVO64}plugins\\", kUnresolved, u"C:\\Dl\\", u""},
      {u"\\", kUnresolved, u"C:\\Dl\\", u""},
  });
}

// With an empty download folder, or one without a final backslash, the leading backslash leaves
// the source but stays on the destination. With "C:\Dl\" as in kFolders it leaves both.
TEST(ResolveEntry, OneLeadingBackslashLeavesTheDestinationOnlyWhenPathEndsWithOne) {
  ExpectEntries({u"", u"C:\\App\\", u"", u""},
                {{u"\\kelvo.exe", kResolved, u"kelvo.exe", u"C:\\App\\\\kelvo.exe"}});
  ExpectEntries({u"C:\\Dl", u"C:\\App\\", u"", u""},
                {{u"\\kelvo.exe", kResolved, u"C:\\Dlkelvo.exe", u"C:\\App\\\\kelvo.exe"}});
}

// Refused lines still report their source, joined as for a plain entry after quote removal. A
// parent segment in either separator, a drive path, or a colon (as in an alternate data stream
// name) is refused.
TEST(ResolveEntry, EntriesThatReachOutsideTheirFolderAreRefused) {
  ExpectEntries(kFolders, {
      {u"..\\kelvo.exe", kOutside, u"C:\\Dl\\..\\kelvo.exe", u""},
      {u"\\..\\kelvo.exe", kOutside, u"C:\\Dl\\..\\kelvo.exe", u""},
      {u"plugins\\..\\..\\Windows\\system32\\x.dll", kOutside,
       u"C:\\Dl\\plugins\\..\\..\\Windows\\system32\\x.dll", u""},
      {u"plugins/../../x.dll", kOutside, u"C:\\Dl\\plugins/../../x.dll", u""},
      {u"plugins\\..", kOutside, u"C:\\Dl\\plugins\\..", u""},
      {u"..", kOutside, u"C:\\Dl\\..", u""},
      {u"\"..\"\\x.dll", kOutside, u"C:\\Dl\\..\\x.dll", u""},
      {u"C:\\Windows\\x.dll", kOutside, u"C:\\Dl\\C:\\Windows\\x.dll", u""},
      {u"kelvo.exe:hidden", kOutside, u"C:\\Dl\\kelvo.exe:hidden", u""},
      // The destination side only: the bare name is harmless, the rest is not.
      {u"{KELVO64}..\\..\\Windows\\kelvo.exe", kOutside, u"C:\\Dl\\kelvo.exe", u""},
      {u"{ASCOM}../x.dll", kOutside, PathSeparator() == u'/' ? u"C:\\Dl\\x.dll" : u"C:\\Dl\\../x.dll", u""},
      {u"{ASCOM}C:\\Windows\\x.dll", kOutside, u"C:\\Dl\\x.dll", u""},
      {u"{ASCOM}x.dll:ads", kOutside, u"C:\\Dl\\ads", u""},
  });
  // Refused also when the placeholder's folder is empty.
  ExpectEntries({u"C:\\Dl\\", u"C:\\App\\", u"", u""},
                {{u"{ASCOM}..\\x.dll", kOutside, u"C:\\Dl\\{ASCOM}..\\x.dll", u""}});
}

#ifndef _WIN32
// On POSIX a leading slash or backslash is dropped alike, and either separator counts for the bare
// name and for parent segments. Backslashes inside the name are kept unchanged in both joined
// paths.
TEST(ResolveEntry, PosixFoldersTakeEitherSeparator) {
  ExpectEntries({u"/home/u/dl/", u"/opt/kelvo/", u"/opt/k64/", u""}, {
      {u"/kelvo.exe", kResolved, u"/home/u/dl/kelvo.exe", u"/opt/kelvo/kelvo.exe"},
      {u"\\kelvo.exe", kResolved, u"/home/u/dl/kelvo.exe", u"/opt/kelvo/kelvo.exe"},
      {u"plugins\\chart.dll", kResolved, u"/home/u/dl/plugins\\chart.dll", u"/opt/kelvo/plugins\\chart.dll"},
      {u"{KELVO64}bin/k.dll", kResolved, u"/home/u/dl/k.dll", u"/opt/k64/bin/k.dll"},
      {u"{KELVO64}bin\\k.dll", kResolved, u"/home/u/dl/k.dll", u"/opt/k64/bin\\k.dll"},
      {u"sub/../../etc/passwd", kOutside, u"/home/u/dl/sub/../../etc/passwd", u""},
      {u"sub\\..\\..\\etc\\passwd", kOutside, u"/home/u/dl/sub\\..\\..\\etc\\passwd", u""},
  });
}
#endif
