// The release manifest reader: one section of current_release.txt into source and
// destination pairs, each source checked for existence and, when asked, for its size.
#include <exception>
#include <memory>
#include <string>

#include "base/text.h"
#include "lang/messages.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/upper_case.h"
#include "run/exec.h"
#include "run/file_size_of.h"
#include "run/manifest_entry.h"
#include "run/manifest_lines.h"
#include "settings/database_registry.h"
#include "settings/updater_settings.h"

namespace {

// Handles one entry line of the section being read; refusals are reported, not raised.
void AddEntry(TExec& exec, const std::u16string& line, const TEntryFolders& folders,
              TDatabaseRegistry& store, TfilesLists& lists, bool check_size) {
  TManifestEntry entry = ResolveEntry(line, folders);
  if (entry.Outcome == TEntryOutcome::OutsideFolder) {
    exec.Log(MessageText(65184) + line);
    return;
  }
  if (entry.Outcome == TEntryOutcome::Unresolved || !FileSystem().FileExists(entry.Source)) {
    exec.Log(MessageText(65129) + entry.Source);
    return;
  }
  std::u16string& destination = entry.Destination;
  if (check_size) {
    int64_t expected = ReadExpectedSize(store, BareFileName(entry.SourceName));
    int64_t measured = FileSizeOf(entry.Source);
    if (measured != expected) {
      std::u16string text = FormatText(MessageText(65127), {static_cast<long long>(expected),
                                                            static_cast<long long>(measured), entry.Source});
      exec.Shwmess(text);
      exec.Log(text);
      return;
    }
    // kelvo64@.exe is installed as kelvo.exe.
    if (size_t marker = destination.find(u"64@."); marker != std::u16string::npos) {
      if (MarkerRemovalReachesOutside(destination, marker)) {
        exec.Log(MessageText(65184) + line);
        return;
      }
      exec.Log(MessageText(65134) + destination);
      destination.erase(marker, 3);
      exec.Log(MessageText(65135) + destination);
    }
  }
  lists.FileListOrg.push_back(entry.Source);
  lists.FileListDest.push_back(destination);
  exec.Log(MessageText(65120) + entry.Source);
  exec.Log(MessageText(65121) + destination);
}

}  // namespace

void TExec::LoadLocalFilesToReplace(const std::u16string& Path, const std::u16string& SectionStart,
                                    const std::u16string& SectionEnd, TfilesLists& Lists, bool CheckSize) {
  std::u16string failure;
  try {
    TDatabaseRegistry store;
    TEntryFolders folders{Path, Exe_Path, {}, {}};
    ReadFolderSetting(store, kKelvo64ExePath, folders.Kelvo64);
    ReadFolderSetting(store, kAscomExePath, folders.Ascom);
    if (folders.Kelvo64.empty() && FileSystem().FileExists(kDefaultKelvo64Exe))
      folders.Kelvo64 = kDefaultKelvo64Folder;

    const std::u16string start = LocaleUpperCase(SectionStart), end = LocaleUpperCase(SectionEnd);
    // Upper-casing keeps the length, so only a line of a marker's length can equal it.
    auto is_marker = [](const std::u16string& line, const std::u16string& marker) {
      return line.size() == marker.size() && LocaleUpperCase(line) == marker;
    };
    try {
      std::unique_ptr<TFileReader> manifest = FileSystem().OpenToRead(User_Path + u"current_release.txt");
      TManifestLines lines(*manifest);
      bool inside = false;
      for (std::u16string text; lines.Next(text);) {
        if (lines.TooLong()) {
          // Not a path, whatever it holds: a damaged or mistaken download. Its head is
          // enough for support to recognise it.
          if (inside)
            Log(MessageText(65187) + text + u"...");
          continue;
        }
        const std::u16string line = TrimText(text);
        if (!inside && is_marker(line, start)) {
          inside = true;
          Log(MessageText(65150) + SectionStart);
        } else if (inside && is_marker(line, end)) {
          inside = false;
          Log(MessageText(65151) + SectionEnd);
        } else if (inside && !line.empty()) {
          AddEntry(*this, line, folders, store, Lists, CheckSize);
        }
      }
    } catch (const EOsError& e) {
      // The box and the log carry the system's own words for the failure, as users know
      // them, without the path in front.
      throw Exception(SystemErrorText(e.Code));
    }
    return;
  } catch (const Exception& e) {
    failure = e.Message();
  } catch (const std::exception& e) {
    failure = FromUtf8(e.what());
  }
  // A half-read manifest must not install half a release.
  Lists.Clear();
  Shwmess(failure);
  Log(MessageText(65126) + failure);
}
