// The two rules of where a file name begins, each written once: the folder separators
// the file layer goes by, and the bare file name of the manifest and the process list.
#include "platform/path.h"

#include <gtest/gtest.h>

#include "base/path_part.h"
#include "base/text.h"

namespace {

const bool kSlashIsTheSystems = PathSeparator() == u'/';

TEST(PathParts, EachRuleSplitsAtItsOwnSeparators) {
  struct Case {
    const char16_t* path;
    const char16_t* bare;       // after '\', ':' and the system's own separator
    const char16_t* file_name;  // after '\' or '/'
  } cases[] = {
      {u"plugins\\chart.dll", u"chart.dll", u"chart.dll"},
      {u"C:\\K64\\bin\\kelvo.exe", u"kelvo.exe", u"kelvo.exe"},
      {u"C:kelvo.exe", u"kelvo.exe", u"C:kelvo.exe"},
      {u"kelvo.exe", u"kelvo.exe", u"kelvo.exe"},
      {u"plugins\\", u"", u""},
      {u"", u"", u""},
      {u"a/b.dll", kSlashIsTheSystems ? u"b.dll" : u"a/b.dll", u"b.dll"},
      {u"/opt/kelvo/KELVO.EXE", kSlashIsTheSystems ? u"KELVO.EXE" : u"/opt/kelvo/KELVO.EXE", u"KELVO.EXE"},
      {u"x.dll:ads", u"ads", u"x.dll:ads"},
      {u"C:\\dl/sub\\a:b/c.txt", kSlashIsTheSystems ? u"c.txt" : u"b/c.txt", u"c.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BareFileName(c.path), c.bare) << ToUtf8(c.path);
    EXPECT_EQ(ExtractFileName(c.path), c.file_name) << ToUtf8(c.path);
    // The folder part is the rest, with its last separator.
    EXPECT_EQ(ExtractFilePath(c.path) + ExtractFileName(c.path), c.path) << ToUtf8(c.path);
  }
}

TEST(PathParts, TheFolderPartKeepsItsLastSeparator) {
  EXPECT_EQ(FolderPart(u"a\\b\\c", u"\\"), u"a\\b\\");
  EXPECT_EQ(FolderPart(u"abc", u"\\"), u"");
  EXPECT_EQ(FolderPart(u"\\", u"\\"), u"\\");
  EXPECT_EQ(FileNamePart(u"a:b\\c", u":"), u"b\\c");
  EXPECT_EQ(FileNamePart(u"a:b\\c", u""), u"a:b\\c");
}

}  // namespace
